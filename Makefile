# Quick start: `make run` plays the game, `make test` runs the whole test suite.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: deps build run server test test-dates test-asan test-tsan bench clean

deps:
	@bash scripts/install-deps

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: build
	./build/release/zorbly $(ARGS)

server: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target zorbly-leaderboard
	./build/release/zorbly-leaderboard --redis-dir build/leaderboard-redis $(ARGS)

test: build
	ctest --preset release -j $(JOBS)

# The suite again with the process clock far from today: 400 days on, and a leap day that turns
# into March during the run. A test that reads the real date fails here, not on a later day.
# The monotonic clock stays real, and the tests that start a redis-server (which libfaketime
# breaks) stay out.
FAKETIME_RUN = FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f
test-dates: build
	$(FAKETIME_RUN) '+400d' ctest --preset release -j $(JOBS) -LE redis
	$(FAKETIME_RUN) '@2028-02-29 23:59:50' ctest --preset release -j $(JOBS) -LE redis

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS) --target zorbly zorbly_tests zorbly_server_tests
	ctest --preset asan -j $(JOBS)

# The tests whose code runs threads: settings and saves, the simulator, the main-thread queue
# and every threaded service, and the sound device with its audio thread.
TSAN_TESTS ?= Settings|PromoIcons|SaveGame|Sim|MainThread|Http|Remote|Tracking|Analytics|EventSink|Collector|GameEvents|Ads|AdNetwork|Adapter|Reward|Interstitial|RequestLoops|HeaderBidding|Revenue|Consent|AdGame|Leaderboard|Sound|AudioDevice
test-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS) --target zorbly zorbly_tests zorbly_server_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" ctest --preset tsan -j $(JOBS) -R '$(TSAN_TESTS)'

bench: build
	@for b in build/release/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
