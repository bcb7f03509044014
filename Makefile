# Quick start: `make run` plays the game, `make test` runs the whole test suite.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: deps build run server bench-leaderboard test test-dates test-asan test-tsan check-plain bench clean

deps:
	@bash scripts/install-deps

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# The game alone: the tests and benchmarks wait for `make test` and `make bench`.
run: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target zorbly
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
	@cmake --build --preset asan -j $(JOBS) --target zorbly zorbly_tests zorbly_server_tests zorbly_live_tests
	ctest --preset asan -j $(JOBS)

# The tests whose code runs threads carry the label `threads` (tests/ThreadedTests.cmake).
test-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS) --target zorbly zorbly_tests zorbly_server_tests zorbly_live_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" ctest --preset tsan -j $(JOBS) -L threads

# The build packagers and newcomers run: no preset, so no -Werror. Only the game is built (CI
# may have two cores), installed into a temporary prefix and started headless from there; the
# Debian package is made from the same build, unpacked into a fresh tree and started too.
PLAIN_PREFIX = $(CURDIR)/build/plain-install
PLAIN_DEB = $(CURDIR)/build/plain-deb
check-plain: deps
	@cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/plain -j $(JOBS) --target zorbly
	@rm -rf $(PLAIN_PREFIX) $(PLAIN_DEB)
	cmake --install build/plain --prefix $(PLAIN_PREFIX)
	scripts/check-installed $(PLAIN_PREFIX) $(CURDIR) $(CURDIR)/build/plain
	cd build/plain && cpack -G DEB -B $(PLAIN_DEB) >/dev/null
	dpkg-deb -I $(PLAIN_DEB)/zorbly_*.deb | grep -E 'Package|Version|Depends'
	dpkg-deb -x $(PLAIN_DEB)/zorbly_*.deb $(PLAIN_DEB)/root
	scripts/check-installed $(PLAIN_DEB)/root/usr $(CURDIR) $(CURDIR)/build/plain
	@rm -rf $(PLAIN_PREFIX) $(PLAIN_DEB)
	@echo "check-plain: the installed game and the unpacked package started headless and quit"

bench: build
	@for b in build/release/bench_*; do echo "== $$b"; $$b; done

# The leaderboard service at 1/4/16 connections and 1/2/4 processes, beside Redis' own figures.
bench-leaderboard: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target zorbly-leaderboard bench_leaderboard
	bash bench/leaderboard/load.sh build/release

clean:
	rm -rf build
