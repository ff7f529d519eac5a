# Entry points for people and CI. Each target first installs missing Debian packages.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: deps configure build run test bench demo fuzz install clean

deps:
	@tools/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@tools/run.sh $(BUILD)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

bench: build
	@tools/bench.sh $(BUILD)

demo: build
	@tools/demo.sh $(BUILD)

# Runs every fuzz target for a bounded time; new inputs that reach new code are kept in
# tests/fuzz/corpus/<target>/ and replayed by `make test`.
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@tools/fuzz.sh build/fuzz $(FUZZ_SECONDS)

install: build
	@cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf build
