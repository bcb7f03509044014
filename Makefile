# Quick start: `make run` plays the game, `make test` runs the whole test suite.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: deps build run server test test-asan bench clean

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

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS) --target zorbly zorbly_tests zorbly_server_tests
	ctest --preset asan -j $(JOBS)

bench: build
	@for b in build/release/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
