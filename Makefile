# The two commands of the README. Both set up the machine first (scripts/bootstrap).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test bootstrap build clean bench fuzz test-sanitize test-clang

run: build
	$(BUILD_DIR)/bin/Vorandel

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) --timeout 600

bootstrap:
	bash scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD_DIR) -G Ninja
	cmake --build $(BUILD_DIR) -j$(JOBS)

# Every parser of outside input under libFuzzer, built with clang in its own folder; each
# harness runs FUZZ_TIME seconds (see fuzz/run-fuzzers).
FUZZ_DIR ?= build-fuzz
FUZZ_TIME ?= 60
SANITIZERS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

fuzz:
	bash scripts/bootstrap --fuzz
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVORANDEL_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $(SANITIZERS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZERS)"
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target fuzzers
	bash fuzz/run-fuzzers $(FUZZ_DIR) $(FUZZ_TIME)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder.
# Leak detection is off: OpenCV's camera probing and plugin unloading leak in their own code.
SANITIZE_DIR ?= build-sanitize
test-sanitize: bootstrap
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORANDEL_TEST_TIME_SCALE=6 \
	  -DCMAKE_CXX_FLAGS="$(SANITIZERS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZERS)"
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j$(JOBS)

# The whole suite built with clang in its own folder and tested there, as `make test` does with
# the default compiler (GCC); the tree builds without a warning under both.
CLANG_DIR ?= build-clang
test-clang:
	bash scripts/bootstrap --clang
	cmake -S . -B $(CLANG_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(CLANG_DIR) -j$(JOBS)
	cd $(CLANG_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) --timeout 600

# Only the benchmarks and what they link, not the whole suite.
bench: bootstrap
	cmake -S . -B $(BUILD_DIR) -G Ninja
	cmake --build $(BUILD_DIR) -j$(JOBS) --target benchmarks

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(SANITIZE_DIR) $(CLANG_DIR)
