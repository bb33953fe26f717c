# For developers who have make; ./run.sh and ./test.sh install it along with everything else.
BUILD_DIR ?= build
JOBS ?= 2
export BUILD_DIR JOBS

.PHONY: setup build run test bench fuzz clean

setup:
	@scripts/setup.sh

build: setup
	@scripts/configure.sh $(BUILD_DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: setup
	@scripts/run.sh

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: setup
	@scripts/configure.sh $(BUILD_DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvan_bench quorvan_bench_ui
	@$(BUILD_DIR)/bench/quorvan_bench
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/quorvan_bench_ui "$$(ls -t $(BUILD_DIR)/bench/data/seed-*-1of1-*.db | head -1)"

fuzz: setup
	@scripts/configure.sh $(BUILD_DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvan_fuzz_skill
	@$(BUILD_DIR)/fuzz/quorvan_fuzz_skill $(or $(FUZZ_SECONDS),300)

clean:
	rm -rf $(BUILD_DIR)
