# Front door of the build. `make test` is what CI runs.
BUILD    ?= build
PREFIX   ?= $(CURDIR)/install
SANITIZE ?= OFF
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build install test demo bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DQUARVEL_SANITIZE=$(SANITIZE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

install: build
	cmake --install $(BUILD)

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 900

demo: install
	@bash scripts/demo.sh $(PREFIX) $(BUILD)

bench: build
	@bash scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)

# Fuzzing, for a bounded time (FUZZ_TIME seconds each), with libFuzzer under
# clang++. One instrumented build of the project's libraries in
# $(FUZZ_BUILD) serves the three drivers of fuzz/. New inputs go to scratch
# corpora under that tree; the seeds in fuzz/corpus/* stay as committed (the
# test suite replays them). Without clang++ the targets say so and are
# skipped, unless FUZZ_REQUIRED=1 (CI), where that is a failure.
FUZZ_TIME     ?= 30
FUZZ_BUILD    ?= $(BUILD)-fuzz
FUZZ_REQUIRED ?= 0
FUZZ_FLAGS     = -timeout=10 -rss_limit_mb=2048
.PHONY: fuzz fuzz-configure fuzz-protocol fuzz-query fuzz-revo

fuzz: fuzz-protocol fuzz-query fuzz-revo

fuzz-configure:
	-@bash scripts/install-deps.sh
	-@bash scripts/install-deps.sh fuzz
	@if ! command -v clang++ >/dev/null 2>&1; then \
	  echo "fuzz: clang++ not found (Debian package clang), skipped"; \
	  [ "$(FUZZ_REQUIRED)" != 1 ]; exit $$?; fi; \
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUARVEL_FUZZ=ON -DQUARVEL_TESTS=OFF -DQUARVEL_BENCH=OFF $(CMAKE_FLAGS) >/dev/null

# fuzz-run NAME CORPUS EXTRA: builds driver NAME_fuzz and runs it on a
# scratch corpus seeded from fuzz/corpus/CORPUS.
define fuzz-run
	@if command -v clang++ >/dev/null 2>&1; then set -e; \
	  cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(1)_fuzz; \
	  mkdir -p $(FUZZ_BUILD)/corpus-$(1); \
	  $(FUZZ_BUILD)/fuzz/$(1)_fuzz -max_total_time=$(FUZZ_TIME) $(FUZZ_FLAGS) $(3) \
	    $(FUZZ_BUILD)/corpus-$(1) fuzz/corpus/$(2); fi
endef

# The message reader of the protocol.
fuzz-protocol: fuzz-configure
	$(call fuzz-run,message,message,)

# The natural query parser (seeds in fuzz/corpus/query).
fuzz-query: fuzz-configure
	$(call fuzz-run,query,query,-close_fd_mask=1 -max_len=1024)

# The REVO parser and validation (seeds in fuzz/corpus/revo, keywords in
# fuzz/revo.dict).
fuzz-revo: fuzz-configure
	$(call fuzz-run,revo,revo,-max_len=9000 -dict=fuzz/revo.dict)
