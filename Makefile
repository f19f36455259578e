# KAVRI Studio: the two set-up commands are `make run` and `make test`.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 60

.PHONY: deps configure build test bench fuzz run screenshots clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Starts the application; on a machine without a display it says how to run it on a virtual one.
run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: there is no display here (DISPLAY and WAYLAND_DISPLAY are not set)."; \
	  echo "Run KAVRI Studio on a virtual display (Xvfb, installed by make deps):"; \
	  echo "    xvfb-run -a -s '-screen 0 1440x930x24' $(BUILD)/bin/kavri-studio"; \
	  echo "or see its windows as pictures:"; \
	  echo "    scripts/screenshot.sh"; \
	  exit 1; \
	fi
	$(BUILD)/bin/kavri-studio

screenshots: deps
	BUILD=$(BUILD) bash scripts/screenshot.sh

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRI_BUILD_TESTS=OFF -DKAVRI_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@set -e; for b in build-bench/bench/bench_*; do [ -x "$$b" ] || continue; echo "== $$b"; $$b; done

fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKAVRI_BUILD_TESTS=OFF -DKAVRI_BUILD_FUZZ=ON \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
	  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
	cmake --build build-fuzz -j $(JOBS)
	@set -e; for f in build-fuzz/fuzz/fuzz_*; do [ -x "$$f" ] || continue; \
	  name=$${f##*/fuzz_}; mkdir -p fuzz/corpus/$$name build-fuzz/corpus/$$name build-fuzz/artifacts; \
	  echo "== $$name"; LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp ASAN_OPTIONS=fast_unwind_on_malloc=0 \
	  $$f -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -artifact_prefix=build-fuzz/artifacts/ \
	    build-fuzz/corpus/$$name fuzz/corpus/$$name; done
