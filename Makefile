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

.PHONY: all configure build run test install package format fuzz bench clean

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
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

package: build
	cd $(BUILD_DIR) && cpack

# Formats every C++ file of the project in place, as .clang-format says.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Needs clang; not part of `make test`.
FUZZ_SECONDS ?= 60
fuzz:
	cmake -S fuzz -B $(BUILD_DIR)/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR)/fuzz -j $(JOBS)
	mkdir -p $(BUILD_DIR)/fuzz/corpus
	$(abspath $(BUILD_DIR))/fuzz/session_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=4096 $(abspath $(BUILD_DIR))/fuzz/corpus

# The cost of the program against the cost of moving its bytes: a release
# build, then side-by-side runs (see bench/run.py). Not part of `make test`.
BENCH_ROUNDS ?= 7
bench:
	cmake -S . -B $(BUILD_DIR)/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BUILD_DIR)/release -j $(JOBS) --target course-select
	python3 bench/run.py $(BUILD_DIR)/release/course-select $(BENCH_ROUNDS)

clean:
	rm -rf $(BUILD_DIR)
