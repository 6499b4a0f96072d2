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

# Fuzzing of the message reader (libFuzzer, clang++ only), for a bounded time.
# New inputs go to a scratch corpus under the build tree; the seeds in
# fuzz/corpus/message stay as committed (the test suite replays them).
FUZZ_TIME ?= 30
FUZZ_DIR  ?= $(BUILD)/fuzz-protocol
.PHONY: fuzz-protocol
fuzz-protocol:
	-@bash scripts/install-deps.sh fuzz
	@if ! command -v clang++ >/dev/null 2>&1; then echo "fuzz-protocol: clang++ not found, skipped"; exit 0; fi; \
	set -e; mkdir -p $(FUZZ_DIR)/corpus; \
	bash fuzz/build.sh $(FUZZ_DIR); \
	$(FUZZ_DIR)/message_fuzz -max_total_time=$(FUZZ_TIME) -timeout=10 -rss_limit_mb=2048 \
	  $(FUZZ_DIR)/corpus fuzz/corpus/message

# Fuzzing of the query parser, the same way (seeds in fuzz/corpus/query).
QUERY_FUZZ_DIR ?= $(BUILD)/fuzz-query
.PHONY: fuzz-query
fuzz-query: build
	-@bash scripts/install-deps.sh fuzz
	@if ! command -v clang++ >/dev/null 2>&1; then echo "fuzz-query: clang++ not found, skipped"; exit 0; fi; \
	set -e; mkdir -p $(QUERY_FUZZ_DIR)/corpus; \
	bash fuzz/build-query.sh $(QUERY_FUZZ_DIR) $(BUILD); \
	$(QUERY_FUZZ_DIR)/query_fuzz -max_total_time=$(FUZZ_TIME) -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
	  -max_len=1024 $(QUERY_FUZZ_DIR)/corpus fuzz/corpus/query

# Fuzzing of the REVO parser and validation, the same way; seeds in
# fuzz/corpus/revo, keywords in fuzz/revo.dict.
REVO_FUZZ_DIR ?= $(BUILD)/fuzz-revo
.PHONY: fuzz-revo
fuzz-revo:
	@if ! command -v clang++ >/dev/null 2>&1; then echo "fuzz-revo: clang++ not found, skipped"; exit 0; fi; \
	set -e; mkdir -p $(REVO_FUZZ_DIR)/corpus; \
	bash fuzz/build-revo.sh $(REVO_FUZZ_DIR); \
	$(REVO_FUZZ_DIR)/revo_fuzz -max_total_time=$(FUZZ_TIME) -timeout=10 -rss_limit_mb=2048 -max_len=9000 \
	  -dict=fuzz/revo.dict $(REVO_FUZZ_DIR)/corpus fuzz/corpus/revo
