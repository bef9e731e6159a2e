# A thin front over CMake. The README's two commands: `make demo`, `make test`;
# `make bench` builds and runs the benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build test bench demo pictures clean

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

# The README's pictures: what an ANSI caller receives and what the sysop's
# screen shows, rendered by ansilove (Debian package ansilove) into doc/.
PICTURES := $(BUILD)/pictures
pictures: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target zorpy_screenshots
	@mkdir -p $(PICTURES) doc
	$(BUILD)/zorpy_screenshots $(PICTURES)
	for name in title menu reader; do \
	  ansilove -q -o doc/$$name.png $(PICTURES)/$$name.ans && \
	  ansilove -q -t bin -c 80 -o doc/$$name-local.png $(PICTURES)/$$name-local.bin || exit 1; \
	done

clean:
	rm -rf $(BUILD)
