# The two commands a new user needs: `make run` and `make test`.
PRESET ?= dev
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: run test build setup asan fuzz clean

setup:
	@scripts/setup.sh

$(BUILD)/build.ninja: | setup
	cmake --preset $(PRESET)

build: setup $(BUILD)/build.ninja
	cmake --build --preset $(PRESET) -j $(JOBS)

# Starts the host simulator with its demo plant; without a display it runs the
# batch identification on the built-in demo recording instead.
run: build
	@scripts/run-demo.sh $(BUILD)/bin

test: build
	ctest --preset $(PRESET)

asan: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

# A bounded run of every fuzz target (seconds per target); see fuzz/README.md.
FUZZ_SECONDS ?= 60
fuzz: setup
	fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf build
