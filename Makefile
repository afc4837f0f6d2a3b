# Convenience targets; most are a script in scripts/ that works on its own too.
.PHONY: all test samples fuzz bench sample install deb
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
	bash scripts/bench-host.sh
# Installs the build into PREFIX (default /usr/local; DESTDIR is honoured by cmake --install).
PREFIX ?= /usr/local
install: all
	cmake --install build --prefix $(PREFIX)
# A Debian package of the same tree under /usr: build/mwp1_VERSION_ARCH.deb.
deb: all
	cd build && cpack -G DEB
