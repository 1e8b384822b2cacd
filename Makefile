# make run: set up, build the release bundle and start Tavlen.
# make test: set up, build with clang 16, AddressSanitizer and UndefinedBehaviorSanitizer, run every test.
# make test-optimised: set up, build the program, the host and the benchmarks optimised (-O2, no debug
#   information; warnings the optimiser finds are errors too) and run the whole-application scenario in that
#   build. The benchmarks are built, not run. OPTIMISED_TARGETS=all builds every test and runs them all.
# make bench: set up, build the benchmarks in release mode and run them.
# make screenshots: build the screenshots program in the test build and render every registered view into
#   build-screenshots/, light and dark, at scale 1 and 2. SCENES="kit- steps-" renders only those.
# make format-check: fail when a tracked C++ file is not formatted (CI runs it before the tests).
# make fuzz: build the libFuzzer targets with clang in build-fuzz/ and run each for FUZZ_SECONDS (default 10);
#   targets run side by side, as many as the processors allow. make fuzz FUZZ_SECONDS=600 FUZZ_JOBS=8 is a
#   campaign. FUZZ_TARGETS="Base64 Json" runs only those.
JOBS ?= $(shell nproc)
RELEASE_DIR ?= build
TEST_DIR ?= build-test
OPTIMISED_DIR ?= build-opt
BENCH_DIR ?= build-bench
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 10
FUZZ_JOBS ?= 1
FUZZ_TARGETS ?=
SCREENSHOT_DIR ?= build-screenshots
SCENES ?=

.PHONY: setup run test test-optimised bench bench-configure fuzz screenshots format format-check clean

setup:
	./scripts/setup

run: setup
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLEN_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	$(RELEASE_DIR)/Tavlen/bin/tavlen

# The sanitizer build keeps line tables only (-g1): the sanitizers' stack traces name files and lines, and the build
# compiles in less time and links smaller programs than with full debug information. It is clang 16's: with the
# sanitizers it compiles a unit in less than half of GCC's time (the execution library's first batch 22 s against
# 54 s). GCC still compiles the program in make test-optimised, where its optimiser's warnings are errors.
TEST_CONFIGURE = cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
	-DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DTAVLEN_SANITIZE=ON

# Tests that start Chromium take a "chromium" slot (tests/CMakeLists.txt): one for every two processors, so that on two
# cores a Chromium runs beside an ordinary test, never beside another Chromium.
CHROMIUM_SLOTS = $(shell n=$$(( $(JOBS) / 2 )); echo $$(( n > 0 ? n : 1 )))
define write_ctest_resources
	mkdir -p $(1)
	printf '{"version": {"major": 1, "minor": 0}, "local": [{"chromium": [{"id": "0", "slots": %s}]}]}\n' \
		$(CHROMIUM_SLOTS) > $(1)/ctest-resources.json
endef

test: setup
	$(TEST_CONFIGURE)
	cmake --build $(TEST_DIR) -j $(JOBS)
	$(call write_ctest_resources,$(TEST_DIR))
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS) \
		--resource-spec-file $(abspath $(TEST_DIR))/ctest-resources.json

# An optimised build (-O2) of the program, the host and every benchmark, warnings as errors, and the
# whole-application scenario run in it, which prints its longest main-thread gap at full speed. The other tests run
# in make test only: building them a second time took half of CI. Without debug information, which took a third
# of its compile time. OPTIMISED_TARGETS=all builds and runs every test here too.
OPTIMISED_TARGETS ?= tavlen TavlenBrowserHost benchmarks tavlen_e2e_app_tests
test-optimised: setup
	cmake -S . -B $(OPTIMISED_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
		-DTAVLEN_BENCH=ON
	cmake --build $(OPTIMISED_DIR) -j $(JOBS) --target $(OPTIMISED_TARGETS)
	$(call write_ctest_resources,$(OPTIMISED_DIR))
	if [ "$(OPTIMISED_TARGETS)" = all ]; then QT_QPA_PLATFORM=offscreen ctest --test-dir $(OPTIMISED_DIR) \
		--output-on-failure -j $(JOBS) -LE "e2e|scenario" \
		--resource-spec-file $(abspath $(OPTIMISED_DIR))/ctest-resources.json; fi
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(OPTIMISED_DIR) --output-on-failure -L scenario

bench: setup
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLEN_TESTS=OFF -DTAVLEN_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target run_benchmarks

# The benchmarks' configuration as make bench makes it, with the tests off, without building: it fails when a
# benchmark links what only the tests provide. CI runs it; test-optimised compiles the benchmarks.
bench-configure:
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLEN_TESTS=OFF -DTAVLEN_BENCH=ON

fuzz: setup
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DTAVLEN_TESTS=OFF -DTAVLEN_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) ./scripts/fuzz $(FUZZ_DIR) $(FUZZ_TARGETS)

screenshots: setup
	$(TEST_CONFIGURE)
	cmake --build $(TEST_DIR) -j $(JOBS) --target tavlen_screenshots
	rm -rf $(SCREENSHOT_DIR)
	for scale in 1 2; do \
		$(TEST_DIR)/screenshots/tavlen_screenshots --output $(SCREENSHOT_DIR) --scale $$scale $(SCENES) || exit 1; \
	done

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails, naming each file and line, when a tracked C++ file is not formatted as .clang-format says.
format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(RELEASE_DIR) $(TEST_DIR) $(OPTIMISED_DIR) $(BENCH_DIR) $(FUZZ_DIR) $(SCREENSHOT_DIR)
