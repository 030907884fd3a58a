# A thin wrapper over CMake: `make run` builds and starts the program in the
# current directory, `make test` builds and runs every test, `make install`
# installs under PREFIX (and DESTDIR, when set), `make package` builds the
# Debian package and the Windows zip into the build directory.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CI treats warnings as errors.
WERROR := $(if $(CI),ON,OFF)
PREFIX ?= /usr/local

.PHONY: all build run test install package fuzz fuzz-build fuzz-check bench clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DWARNINGS_AS_ERRORS=$(WERROR)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(abspath $(BUILD_DIR))/course-select

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

package: build
	cd $(BUILD_DIR) && cpack

# The fuzzers (fuzz/), built with clang's libFuzzer; not part of `make test`.
# `make fuzz` runs each for FUZZ_SECONDS from its seeds and the corpus it
# keeps under the build directory; `make fuzz-check` runs each for a fixed
# number of inputs from its seeds alone, with a fixed seed: the same inputs
# every time, short enough for CI. Inputs that fail land in the build
# directory (fuzz/crash-*, fuzz/check/NAME/crash-*).
FUZZ_SECONDS ?= 60
FUZZ_CHECK_RUNS_session ?= 20000
FUZZ_CHECK_RUNS_edge ?= 2000
FUZZERS := session edge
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

# The cost of the program against the cost of moving its bytes: a release
# build, then side-by-side runs (see bench/run.py). Not part of `make test`.
BENCH_ROUNDS ?= 7
bench:
	cmake -S . -B $(BUILD_DIR)/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BUILD_DIR)/release -j $(JOBS) --target course-select
	python3 bench/run.py $(BUILD_DIR)/release/course-select $(BENCH_ROUNDS)

clean:
	rm -rf $(BUILD_DIR)
