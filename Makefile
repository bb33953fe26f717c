# For developers who have make; ./run.sh and ./test.sh install it along with everything else.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
PACKAGE_DIR ?= build-package
JOBS ?= 2
export BUILD_DIR JOBS

.PHONY: setup build run test sanitize package bench fuzz format clean

setup:
	@scripts/setup.sh

build: setup
	@scripts/configure.sh $(BUILD_DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: setup
	@scripts/run.sh

test:
	@scripts/setup.sh --test
	@scripts/configure.sh $(BUILD_DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite built with the address and undefined-behaviour sanitizers, in a folder of its own.
sanitize:
	@scripts/setup.sh --test
	@scripts/fetch-fonts.sh $(SANITIZE_DIR)/fonts
	@QUORVAN_SANITIZE=ON scripts/configure.sh $(SANITIZE_DIR)
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The Debian package of the program, in $(PACKAGE_DIR)/.
package:
	@scripts/setup.sh --package
	@scripts/package.sh $(PACKAGE_DIR)

bench:
	@scripts/setup.sh --bench
	@scripts/configure.sh $(BUILD_DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvan_bench quorvan_bench_ui
	@$(BUILD_DIR)/bench/quorvan_bench
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/quorvan_bench_ui "$$(ls -t $(BUILD_DIR)/bench/data/seed-*-1of1-*.db | head -1)"

fuzz: setup
	@scripts/configure.sh $(BUILD_DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvan_fuzz_skill
	@$(BUILD_DIR)/fuzz/quorvan_fuzz_skill $(or $(FUZZ_SECONDS),300)

# Formats every source file in place with the project's clang-format style.
format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(PACKAGE_DIR)
