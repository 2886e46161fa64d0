# The two commands: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
# Compilers of one build; `make test` gives each of its two builds half.
BUILD_JOBS ?= $(JOBS)
RELEASE := build/release
TEST := build/test
TEST_RELEASE := build/test-release
BENCH := build/bench
FUZZ := build/fuzz

.PHONY: run test test-sanitize test-release bench fuzz setup release clean

setup:
	@scripts/setup

release: setup
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDER_TESTS=OFF -DKALDER_BENCH=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

run: release
	@scripts/run-program --demo $(RELEASE)/bin/kalder

# Every test on two builds side by side: under the sanitizers, and optimised
# as the program ships, where a test leaning on one build's memory layout
# fails at once. The compilers share the cores; the tests, which mostly wait
# on their event loops, each take them all. Both run to the end; fails when
# either fails.
test:
	@$(MAKE) --no-print-directory -k -j 2 BUILD_JOBS=$$(( ($(JOBS) + 1) / 2 )) test-sanitize test-release

# $(call suite,FOLDER,NAME,CMAKE OPTIONS): builds FOLDER with the tests and
# runs them all, each line of its output led by NAME.
suite = { cmake -S . -B $(1) -G Ninja $(3) -DKALDER_TESTS=ON -DKALDER_BENCH=OFF >/dev/null && \
  cmake --build $(1) -j $(BUILD_JOBS) && \
  cd $(1) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS); } 2>&1 | sed -u 's/^/$(2)| /'

# Their output goes through a pipe that fails when the suite does.
test-sanitize test-release: SHELL := bash
test-sanitize test-release: .SHELLFLAGS := -o pipefail -c

test-sanitize: setup
	@$(call suite,$(TEST),sanitize,-DCMAKE_BUILD_TYPE=Debug -DKALDER_SANITIZE=ON)

test-release: setup
	@$(call suite,$(TEST_RELEASE),release,-DCMAKE_BUILD_TYPE=Release)

# Every bench on a release build of its own, one after the other (on Qt's
# offscreen platform where there is no display); fails when one fails.
bench: setup
	@cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDER_TESTS=OFF -DKALDER_BENCH=ON >/dev/null
	@cmake --build $(BENCH) -j $(JOBS)
	@failed=; for b in $(BENCH)/bench/bench_*; do [ -x "$$b" ] || continue; n=$$(basename $$b); echo "== $$n"; \
	  "$$b" || failed="$$failed $$n"; done; \
	  [ -z "$$failed" ] || { echo "bench: failed:$$failed" >&2; exit 1; }

fuzz: setup
	@CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALDER_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)
	@for f in $(FUZZ)/fuzz/fuzz_*; do [ -x "$$f" ] || continue; n=$$(basename $$f); echo "== $$n"; \
	  mkdir -p $(FUZZ)/corpus/$$n $(FUZZ)/artifacts; scripts/fuzz-seeds $$n $(FUZZ)/seeds/$$n; \
	  "$$f" -max_total_time=$${FUZZ_SECONDS:-20} -print_final_stats=1 -artifact_prefix=$(FUZZ)/artifacts/$$n- \
	    $(FUZZ)/corpus/$$n $(FUZZ)/seeds/$$n > $(FUZZ)/$$n.log 2>&1 || { tail -n 30 $(FUZZ)/$$n.log; exit 1; }; \
	  grep -E "^#[0-9]+.*DONE" $(FUZZ)/$$n.log | tail -n 1; done

clean:
	rm -rf build
