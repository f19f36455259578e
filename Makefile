# KAVRI Studio: the two set-up commands are `make run` and `make test`.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 30
FUZZ_TARGETS ?=

.PHONY: deps configure build test bench fuzz fuzz-check run screenshots clean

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
	@failed=""; for b in build-bench/bench/bench_*; do [ -x "$$b" ] || continue; echo "== $$b"; \
	  $$b || failed="$$failed $${b##*/}"; done; \
	if [ -n "$$failed" ]; then echo "benches that missed an aim or failed:$$failed"; exit 1; fi

# The fuzz configuration: clang with libFuzzer's coverage, AddressSanitizer and UndefinedBehavior-
# Sanitizer; undefined behaviour stops a target like a crash does. The modules are linked into
# every target (a module left out fails the link), so each target runs the code it is named after.
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
FUZZ_ENV := LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp ASAN_OPTIONS=fast_unwind_on_malloc=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# $(call fuzz_build,FOLDER,CMAKE OPTIONS): the clang build of every fuzz target.
define fuzz_build
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(1) -G Ninja $(2) \
	  -DKAVRI_BUILD_TESTS=OFF -DKAVRI_BUILD_FUZZ=ON \
	  -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS) -D_GLIBCXX_ASSERTIONS" \
	  -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)"
	cmake --build $(1) -j $(JOBS)
endef

# Every target runs for FUZZ_SECONDS (FUZZ_TARGETS picks some by name); findings are listed at the
# end and fail the run.
fuzz: deps
	$(call fuzz_build,build-fuzz,-DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@failed=""; for f in build-fuzz/fuzz/fuzz_*; do [ -x "$$f" ] || continue; \
	  name=$${f##*/fuzz_}; \
	  if [ -n "$(FUZZ_TARGETS)" ] && ! echo " $(FUZZ_TARGETS) " | grep -q " $$name "; then continue; fi; \
	  mkdir -p fuzz/corpus/$$name build-fuzz/corpus/$$name build-fuzz/artifacts/$$name; \
	  echo "== $$name"; \
	  $(FUZZ_ENV) \
	  $$f -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -artifact_prefix=build-fuzz/artifacts/$$name/ \
	    build-fuzz/corpus/$$name fuzz/corpus/$$name || failed="$$failed $$name"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz findings in:$$failed (inputs in build-fuzz/artifacts/<target>/)"; exit 1; fi; \
	echo "fuzz: no findings"

# CI's check of the fuzz build: builds every target with the sanitizers of `make fuzz`, unoptimised
# and without debug information so that a clean clone builds it quickly, and runs each once over its
# stored corpus (the empty input first, as libFuzzer does; no search). It fails when a target does
# not build or link (code only g++ accepts, a module left out) and when any input crashes, leaks
# or hits undefined behaviour; each target's output is kept in build-fuzz-check/replay/<target>.log.
FUZZ_CHECK := build-fuzz-check
fuzz-check: deps
	$(call fuzz_build,$(FUZZ_CHECK),-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0)
	@failed=""; count=0; mkdir -p $(FUZZ_CHECK)/replay; \
	for source in fuzz/*.cpp; do \
	  name=$$(basename $$source .cpp); f=$(FUZZ_CHECK)/fuzz/fuzz_$$name; count=$$((count + 1)); \
	  mkdir -p $(FUZZ_CHECK)/artifacts/$$name; \
	  if [ ! -x $$f ]; then echo "fuzz-check: $$name was not built"; failed="$$failed $$name"; continue; fi; \
	  if $(FUZZ_ENV) $$f -runs=0 -artifact_prefix=$(FUZZ_CHECK)/artifacts/$$name/ fuzz/corpus/$$name \
	       > $(FUZZ_CHECK)/replay/$$name.log 2>&1; then \
	    echo "fuzz-check: $$name: $$(grep -o 'INITED cov: [0-9]*' $(FUZZ_CHECK)/replay/$$name.log | head -1)"; \
	  else \
	    echo "fuzz-check: $$name FAILED:"; tail -n 40 $(FUZZ_CHECK)/replay/$$name.log; failed="$$failed $$name"; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz-check: failed:$$failed (see $(FUZZ_CHECK)/replay/<target>.log; inputs in $(FUZZ_CHECK)/artifacts/<target>/)"; exit 1; fi; \
	echo "fuzz-check: $$count targets replayed their corpora"
