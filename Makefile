# The two commands of the README. Both set up the machine first (scripts/bootstrap).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test bootstrap build clean bench

run: build
	$(BUILD_DIR)/bin/Brixtrain

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) --timeout 600

bootstrap:
	bash scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD_DIR) -G Ninja
	cmake --build $(BUILD_DIR) -j$(JOBS)

bench: build
	cmake --build $(BUILD_DIR) --target benchmarks

clean:
	rm -rf $(BUILD_DIR)
