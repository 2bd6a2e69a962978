# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
DEMO_DIR := build/demo-data

.PHONY: all deps build test test-release test-sanitize test-windows windows package run bench fuzz clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

test: test-release test-sanitize test-windows

test-release: build
	ctest --preset release -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# The Debian package, build/rebarcut_<version>_amd64.deb (its test, package.deb, runs in make test).
package: build
	cpack --config build/release/CPackConfig.cmake -G DEB -B build

# The Windows programs and build/windows/rebarcut-setup.exe, cross-built with mingw-w64 against
# the Windows libraries that scripts/windows-libraries builds once into a cache outside the tree.
# The libraries' build takes at most 8 jobs: it is the heaviest step on a shared machine.
LIB_JOBS ?= $(shell n=$$(nproc); echo $$(( n < 8 ? n : 8 )))
windows: deps
	prefix=$$(scripts/windows-libraries $(LIB_JOBS)) && \
	REBARCUT_WINDOWS_PREFIX=$$prefix cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# The Windows suites under wine, the byte-for-byte comparison with the Linux build, the installer
# and the search window under wine and Xvfb.
test-windows: build windows
	ctest --preset windows -j $(JOBS)

run: build
	mkdir -p $(DEMO_DIR)
	cp examples/TRAVONIK.CSV $(DEMO_DIR)/TRAVONIK.CSV
	cp examples/ORDER.CSV examples/STOCK.CSV $(DEMO_DIR)/
	scripts/run-demo build/release $(DEMO_DIR)

bench: build
	scripts/run-benchmarks build/release

fuzz: deps
	scripts/run-fuzzer

clean:
	rm -rf build
