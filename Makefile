# Velarix: `make run` installs what is missing, builds and starts the engine;
# `make test` installs, builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all install build run test test-revision test-unit test-sanitize test-fuzz test-node test-e2e bench clean

all: build

install:
	@bash scripts/install.sh

build: install
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/velarix

test: build
	@bash scripts/test.sh

test-revision test-unit test-sanitize test-fuzz test-node test-e2e: build
	@bash scripts/test.sh $(patsubst test-%,%,$(subst sanitize,sanitizers,$@))

bench: build
	@bash bench/run.sh

clean:
	rm -rf $(BUILD) build-asan build-fuzz
