# A thin wrapper over CMake: `make run` builds and starts the program in the
# current directory, `make test` builds and runs every test, `make install`
# installs under PREFIX (and DESTDIR, when set), stripped unless KEEP_DEBUG
# is set, `make package` builds the Debian package and the Windows zip
# into the build directory.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CI treats warnings as errors.
WERROR := $(if $(CI),ON,OFF)
PREFIX ?= /usr/local

.PHONY: all configure build run test install package format sanitize fuzz fuzz-build fuzz-check bench clean

all: build

# Every make configures again with the settings of this call (BUILD_TYPE,
# CI), so a setting given later is never ignored; with nothing changed it
# takes a moment.
configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DWARNINGS_AS_ERRORS=$(WERROR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program alone: no test binary, no Windows program.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target course-select
	@$(abspath $(BUILD_DIR))/course-select

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --no-tests=error -j $(JOBS)

# The installed program is stripped of its symbols and debug information,
# as a package's is; KEEP_DEBUG=1 installs it as built, for a debugger.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" $(if $(KEEP_DEBUG),,--strip)

package: build
	cd $(BUILD_DIR) && cpack

# Formats every C++ file of the project in place, as .clang-format says.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i


# The fuzzers (fuzz/), built with clang's libFuzzer; not part of `make test`.
# `make fuzz` runs each for FUZZ_SECONDS from its seeds and the corpus it
# keeps under the build directory; `make fuzz-check` runs each for a fixed
# number of inputs from its seeds alone, with a fixed seed: the same inputs
# every time, short enough for CI. Inputs that fail land in the build
# directory (fuzz/crash-*, fuzz/check/NAME/crash-*).
FUZZ_SECONDS ?= 60
FUZZ_CHECK_RUNS_session ?= 20000
FUZZ_CHECK_RUNS_edge ?= 2000
FUZZ_CHECK_RUNS_load ?= 100000
FUZZERS := session edge load
FUZZ_OUT := $(abspath $(BUILD_DIR))/fuzz
FUZZ_FLAGS := -max_len=4096 -print_final_stats=1

fuzz-build:
	cmake -S fuzz -B $(BUILD_DIR)/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR)/fuzz -j $(JOBS)

fuzz: fuzz-build
	set -e; for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_OUT)/corpus/$$f; \
	  $(FUZZ_OUT)/$${f}_fuzzer -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) \
	    -artifact_prefix=$(FUZZ_OUT)/ $(FUZZ_OUT)/corpus/$$f $(abspath fuzz/seeds/$$f); \
	done

fuzz-check: fuzz-build
	@set -e; for run in $(foreach f,$(FUZZERS),$(f):$(FUZZ_CHECK_RUNS_$(f))); do \
	  f=$${run%%:*}; dir=$(FUZZ_OUT)/check/$$f; rm -rf $$dir; mkdir -p $$dir/corpus; \
	  if $(FUZZ_OUT)/$${f}_fuzzer -runs=$${run#*:} -seed=1 $(FUZZ_FLAGS) \
	       -artifact_prefix=$$dir/ $$dir/corpus $(abspath fuzz/seeds/$$f) >$$dir/log 2>&1; then \
	    echo "$${f}_fuzzer:" $$(grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' $$dir/log); \
	  else \
	    tail -n 60 $$dir/log; echo "$${f}_fuzzer failed; its log and input are in $$dir"; exit 1; \
	  fi; \
	done

# Every test on a build made with g++ (clang cannot compile the literals to
# GBK) under AddressSanitizer and UBSan, in its own build directory. Any
# report fails the run, in a test binary or in a program a test starts: it
# aborts that process (an exit status of 1 could pass for the program's
# own), and an ASan report, a leak included, also leaves a log in
# $(SANITIZE_DIR)/reports, which must stay empty, so that even a program
# whose end a test does not look at is caught. (g++'s UBSan runtime, linked
# beside ASan's, writes to standard error whatever log_path says.) The
# Windows program is cross-compiled, not sanitized, and left out of this
# tree (an empty MINGW_CXX). Debug, since fortified C library calls would
# bypass the sanitizer's checks of them.
SANITIZE_DIR ?= $(BUILD_DIR)/sanitize
SANITIZE_FLAGS := -O1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
# g++ 12 at -O1 under ASan warns of "maybe uninitialized" members deep in the
# standard library's own std::regex and std::function; the sanitizers
# themselves find real uses of uninitialized memory, so that warning is no
# error in this build.
SANITIZE_CXX_FLAGS := $(SANITIZE_FLAGS) -Wno-maybe-uninitialized
SANITIZE_REPORTS = $(abspath $(SANITIZE_DIR))/reports
SANITIZE_ENV = \
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:log_path=$(SANITIZE_REPORTS)/asan \
  UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

sanitize:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DWARNINGS_AS_ERRORS=$(WERROR) \
	  -DCMAKE_CXX_COMPILER=g++ -DMINGW_CXX= \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZE_CXX_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE_FLAGS)"
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@rm -rf $(SANITIZE_REPORTS); mkdir -p $(SANITIZE_REPORTS); status=0; \
	$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure --no-tests=error -j $(JOBS) || status=$$?; \
	reports=0; for report in $(SANITIZE_REPORTS)/*; do \
	  [ -e "$$report" ] || continue; reports=$$((reports + 1)); status=1; \
	  if [ $$reports -le 3 ]; then echo "== $$report"; cat "$$report"; fi; \
	done; \
	if [ $$reports -gt 0 ]; then echo "$$reports sanitizer reports in $(SANITIZE_REPORTS)"; fi; \
	exit $$status

# The cost of the program against the cost of moving its bytes: a release
# build, then side-by-side runs (see bench/run.py). Not part of `make test`.
BENCH_ROUNDS ?= 7
# Rounds of the sixteen clerks against one (bench/clerks.py).
CLERKS_BENCH_ROUNDS ?= 3
bench:
	bash bench/tools.sh
	cmake -S . -B $(BUILD_DIR)/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BUILD_DIR)/release -j $(JOBS) --target course-select
	python3 bench/run.py $(BUILD_DIR)/release/course-select $(BENCH_ROUNDS)
	python3 bench/kept_saves.py $(BUILD_DIR)/release/course-select $(BENCH_ROUNDS)
	python3 bench/database.py $(BUILD_DIR)/release/course-select $(BENCH_ROUNDS)
	bash bench/clerks.sh $(BUILD_DIR)/release/course-select $(CLERKS_BENCH_ROUNDS)

clean:
	rm -rf $(BUILD_DIR)
