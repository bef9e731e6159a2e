# A thin front over CMake. The README's two commands: `make demo`, `make test`;
# `make bench` builds and runs the benchmarks, `make fuzz` the fuzz targets;
# `make install` installs under PREFIX (and DESTDIR, for staging), `make
# package` makes the Debian package in PACKAGES (by default the build directory).
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all build test bench fuzz demo pictures install package clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The tests' build treats warnings as errors (a plain build does not).
test:
	cmake -S . -B $(BUILD) -DZORPY_WARNINGS_AS_ERRORS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench_*; do $$b || exit 1; done

# Each fuzz target in fuzz/ for FUZZ_SECONDS, built with clang's libFuzzer
# under AddressSanitizer and UndefinedBehaviorSanitizer in a build directory
# of its own. It starts from its checked-in seeds (fuzz/corpus/<target>) and
# keeps what it finds in $(FUZZ_BUILD)/corpus/<target>. An input that breaks
# a target stops the run, with its report shown and the input saved as
# $(FUZZ_BUILD)/<target>-crash-* (or -timeout-*).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DZORPY_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@for target in $(FUZZ_BUILD)/*_fuzz; do \
	  name=$$(basename $$target); found=$(FUZZ_BUILD)/corpus/$$name; \
	  mkdir -p $$found; \
	  $$target -max_total_time=$(FUZZ_SECONDS) -max_len=9000 -timeout=10 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/$$name- $$found fuzz/corpus/$$name \
	    > $(FUZZ_BUILD)/$$name.log 2>&1 || { tail -n 60 $(FUZZ_BUILD)/$$name.log; exit 1; }; \
	  echo "$$name: $$(grep -E '^stat::number_of_executed_units' $(FUZZ_BUILD)/$$name.log \
	    | grep -oE '[0-9]+') inputs in $(FUZZ_SECONDS) s, no failure"; \
	done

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
	for name in title menu reader history; do \
	  ansilove -q -o doc/$$name.png $(PICTURES)/$$name.ans && \
	  ansilove -q -t bin -c 80 -o doc/$$name-local.png $(PICTURES)/$$name-local.bin && \
	  ansilove -q -o doc/$$name-vt.png $(PICTURES)/$$name-vt.ans || exit 1; \
	done

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# zorpy_<version>_<arch>.deb; its Depends need dpkg-shlibdeps (dpkg-dev).
PACKAGES ?= $(BUILD)
package: build
	cpack --config $(BUILD)/CPackConfig.cmake -B "$(PACKAGES)"

clean:
	rm -rf $(BUILD)
