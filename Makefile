# The two commands a newcomer needs: `make play` and `make test`. Both install missing packages first.
PRESET ?= release
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)
# Warnings as errors: off for a newcomer's build, on where it is asked for (`make test WERROR=ON`).
WERROR ?= OFF

.PHONY: deps configure build build-game play test bench fuzz cross-arm64 clean

deps:
	@bash tools/install_deps.sh $(if $(filter clang,$(PRESET)),clang)

configure: deps
	@cmake --preset $(PRESET) -DFW_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# A first play needs only the game itself, not the tests, benchmarks and generators.
build-game: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target freewheel

play: build-game
	@bash tools/play.sh $(BUILD_DIR)/src/app/freewheel $(ARGS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@$(BUILD_DIR)/bench/freewheel_bench $(ARGS)

# Every fuzz harness for FUZZ_SECONDS each (clang build; findings under build/clang/fuzz/findings).
FUZZ_SECONDS ?= 30
fuzz:
	@bash tools/install_deps.sh clang
	@cmake --preset clang -DFW_WERROR=$(WERROR) >/dev/null
	@cmake --build build/clang -j $(JOBS) --target freewheel_fuzzers
	@bash tools/fuzz.sh build/clang $(FUZZ_SECONDS)

# The game and its tests built for 64-bit ARM Linux and the headless tests run under qemu
# (on demand, not part of `make test`; see docs/android.md).
cross-arm64:
	@bash tools/cross_arm64.sh all

clean:
	@rm -rf build
