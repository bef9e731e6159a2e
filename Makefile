# A thin front over CMake. The README's two commands: `make demo`, `make test`;
# `make bench` builds and runs the benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build test bench demo clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench_*; do $$b || exit 1; done

# Starts the door in local mode on a scratch node directory.
NODE := $(BUILD)/node
demo: build
	@mkdir -p $(NODE)
	@[ -e $(NODE)/DORINFO1.DEF ] || printf '%s\r\n' \
	  'The Demo Board' 'Demo' 'Sysop' 'COM0' '0' '0' 'Jane' 'Doe' \
	  'Springfield' '1' '100' '60' > $(NODE)/DORINFO1.DEF
	cd $(NODE) && exec ../zorpy

clean:
	rm -rf $(BUILD)
