# make test: install what is missing, configure, build, run every test headless, side by
#            side (each test has loopback addresses and ports of its own).
# make run:  the same set-up, then start the console program.
# make fuzz: the same set-up with clang and libFuzzer's runtime, the fuzz targets built in
#            build-fuzz/, each run for FUZZ_SECONDS (default 60); what they find stays in
#            build-fuzz/ (new inputs under corpus/<target>, failing ones as crash-*).

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# fonts-wqy-microhei: a font with the Chinese characters of the windows;
# qt6-translations-l10n: Qt's own texts (standard buttons, dialogs) in Chinese;
# libsqlite3-dev: the analysis window's loops over every stored row speak to SQLite directly.
PACKAGES := cmake make g++ pkgconf qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libbenchmark-dev \
            iproute2 fonts-wqy-microhei qt6-translations-l10n
# clang and its libFuzzer runtime (libclang_rt.fuzzer*.a is in libclang-rt-14-dev on Debian 12).
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
# More options for every fuzz target, e.g. FUZZ_FLAGS=-fork=2
FUZZ_FLAGS ?=
FUZZ_TARGETS := link_receive setup_receive store commands

.PHONY: all deps configure build test run bench fuzz fuzz-corpus clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = "0" ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing || exit 1; \
	  else \
	    echo "Missing packages. Run as root:"; \
	    echo "  apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DPELLIX_SANITIZE=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/Norvex_ActiveX_DEMO

bench: deps
	cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DPELLIX_SANITIZE=OFF
	cmake --build $(BUILD_DIR)-bench -j $(JOBS)
	@for b in $(BUILD_DIR)-bench/bin/bench_*; do [ -x "$$b" ] && "$$b"; done

fuzz:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPELLIX_SANITIZE=ON -DPELLIX_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t $(FUZZ_DIR)/artifacts/$$t; \
	  echo "== fuzz_$$t, $(FUZZ_SECONDS) s"; \
	  $(FUZZ_DIR)/bin/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -dict=fuzz/frame.dict \
	    -artifact_prefix=$(FUZZ_DIR)/artifacts/$$t/ -print_final_stats=1 $(FUZZ_FLAGS) \
	    $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

# Rewrites the seed inputs of fuzz/corpus from the generator.
fuzz-corpus:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) python3"
	python3 fuzz/make_corpus.py

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(FUZZ_DIR)
