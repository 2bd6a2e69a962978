# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
DEMO_DIR := build/demo-data

.PHONY: all deps build test test-release test-sanitize package run bench fuzz clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

test: test-release test-sanitize

test-release: build
	ctest --preset release -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# The Debian package, build/rebarcut_<version>_amd64.deb (its test, package.deb, runs in make test).
package: build
	cpack --config build/release/CPackConfig.cmake -G DEB -B build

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
