# A thin front over CMake. The README's two commands: `make demo`, `make test`;
# `make bench` builds and runs the benchmarks, `make fuzz` the fuzz targets;
# `make install` installs under PREFIX (and DESTDIR, for staging), `make
# uninstall` removes what it put in place, `make package` makes the Debian
# package in PACKAGES (by default the build directory).
#
# A build directory is first configured for the door alone, without the
# tests and their packages (GoogleTest, libvterm, pkg-config): `make demo`,
# `make install` and `make package` build only what they need. `make test`,
# `make bench` and `make pictures` turn the tests on. CMAKE_FLAGS are further
# options for every configure, such as -DCMAKE_CXX_COMPILER=clang++.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all build configure test tests-on bench fuzz demo pictures install uninstall package clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS)

# Configures $(BUILD) when it is not configured yet; an existing build keeps
# its options, the tests' among them.
configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

tests-on:
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS)

# The tests' build treats warnings as errors (a plain build does not).
test:
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON -DZORPY_WARNINGS_AS_ERRORS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: tests-on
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
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DZORPY_FUZZ=ON -DBUILD_TESTING=ON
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
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target zorpy
	@mkdir -p $(NODE)
	@[ -e $(NODE)/DORINFO1.DEF ] || printf '%s\r\n' \
	  'The Demo Board' 'Demo' 'Sysop' 'COM0' '0' '0' 'Jane' 'Doe' \
	  'Springfield' '1' '100' '60' > $(NODE)/DORINFO1.DEF
	cd $(NODE) && exec ../zorpy

# The README's pictures: what an ANSI caller receives and what the sysop's
# screen shows, rendered by ansilove (Debian package ansilove) into pictures/.
PICTURES := $(BUILD)/pictures
pictures: tests-on
	cmake --build $(BUILD) -j $(JOBS) --target zorpy_screenshots
	@mkdir -p $(PICTURES) pictures
	$(BUILD)/zorpy_screenshots $(PICTURES)
	for name in title menu reader history; do \
	  ansilove -q -o pictures/$$name.png $(PICTURES)/$$name.ans && \
	  ansilove -q -t bin -c 80 -o pictures/$$name-local.png $(PICTURES)/$$name-local.bin && \
	  ansilove -q -o pictures/$$name-vt.png $(PICTURES)/$$name-vt.ans || exit 1; \
	done

# What `make install` put in place is listed in INSTALL_RECORD: the
# directories it made, then its files, with DESTDIR in front. `make
# uninstall` removes those files, then those directories where they are
# empty, and the record.
INSTALL_RECORD ?= $(BUILD)/install_record.txt
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target installed_files
	ZORPY_INSTALL_RECORD="$(abspath $(INSTALL_RECORD))" DESTDIR="$(DESTDIR)" \
	  cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@record="$(INSTALL_RECORD)"; \
	if [ ! -f "$$record" ]; then echo "make uninstall: no $$record, nothing installed"; exit 0; fi; \
	grep -v '/$$' "$$record" | while IFS= read -r path; do \
	  [ -z "$$path" ] || { echo "removing $$path"; rm -f -- "$$path"; }; done; \
	grep '/$$' "$$record" | LC_ALL=C sort -r | while IFS= read -r path; do \
	  rmdir -- "$$path" 2>/dev/null || :; done; \
	rm -f -- "$$record"

# zorpy_<version>_<arch>.deb; its Depends need dpkg-shlibdeps (dpkg-dev).
PACKAGES ?= $(BUILD)
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target installed_files
	cpack --config $(BUILD)/CPackConfig.cmake -B "$(PACKAGES)"

clean:
	rm -rf $(BUILD)
