# Convenience targets; most are a script in scripts/ that works on its own too.
.PHONY: all test samples fuzz bench sample installable install deb
all:
	cmake -S . -B build && cmake --build build -j
test:
	bash scripts/test.sh
sample:
	bash scripts/convert-sample.sh
samples:
	bash scripts/make-samples.sh
# FUZZ_TARGETS: filter (the default), a host target, host or all (see scripts/fuzz.sh).
fuzz:
	bash scripts/fuzz.sh $(or $(FUZZ_SECONDS),60) $(FUZZ_TARGETS)
bench:
	bash scripts/bench.sh
	bash scripts/bench-host.sh
# What is installed, built without the tests when the build folder is new (as
# scripts/convert-sample.sh does: installing needs neither GoogleTest nor the test packages); a
# folder that exists keeps its configuration.
installable:
	[ -f build/CMakeCache.txt ] || cmake -S . -B build -DBUILD_TESTING=OFF
	cmake --build build -j
# Installs the build into PREFIX (default /usr/local; DESTDIR is honoured by cmake --install).
PREFIX ?= /usr/local
install: installable
	cmake --install build --prefix $(PREFIX)
# A Debian package of the same tree under /usr: build/mwp1_VERSION_ARCH.deb.
deb: installable
	cd build && cpack -G DEB
