# The two commands: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
RELEASE := build/release
TEST := build/test
BENCH := build/bench
FUZZ := build/fuzz

.PHONY: run test bench fuzz setup release clean

setup:
	@scripts/setup

release: setup
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDER_TESTS=OFF -DKALDER_BENCH=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

run: release
	@scripts/run-program --demo $(RELEASE)/bin/kalder

test: setup
	@cmake -S . -B $(TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALDER_SANITIZE=ON -DKALDER_BENCH=OFF >/dev/null
	@cmake --build $(TEST) -j $(JOBS)
	@cd $(TEST) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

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
