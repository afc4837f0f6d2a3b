# Convenience targets; each one is a script in scripts/ that works on its own too.
.PHONY: all test samples fuzz bench sample
all:
	cmake -S . -B build && cmake --build build -j
test:
	bash scripts/test.sh
sample:
	bash scripts/convert-sample.sh
samples:
	bash scripts/make-samples.sh
fuzz:
	bash scripts/fuzz.sh $(FUZZ_SECONDS)
bench:
	bash scripts/bench.sh
