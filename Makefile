# Entry points for people and CI. Each target first installs missing Debian packages: `run` and
# `install` only the set that building and running sorvel needs, the others the test set too;
# `test-desktops` adds the desktops and file managers that some end-to-end tests run under.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: deps deps-run deps-desktops configure configure-run build run test test-desktops format bench bench-peer demo fuzz install uninstall deb clean

deps:
	@tools/install-deps.sh all

deps-run:
	@tools/install-deps.sh run

deps-desktops:
	@tools/install-deps.sh desktops

configure: deps
	@cmake --preset $(PRESET) >/dev/null

# Without the test set installed the configure step leaves the tests and benchmarks out.
configure-run: deps-run
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: configure-run
	@cmake --build --preset $(PRESET) -j $(JOBS) --target sorvel
	@tools/run.sh $(BUILD)

# Every test; those that need a desktop of the [desktops] set that is not installed are skipped,
# and say that `make test-desktops` installs it.
test: build
	@ctest --preset $(PRESET) -j $(JOBS)
	@missing=$$(tools/install-deps.sh missing desktops); [ -z "$$missing" ] || \
		echo "make test: the tests under desktops that are not installed were skipped; make test-desktops installs them ($$missing)"

# Every test with the other desktops installed first: kwin, mutter, i3, sway and six file
# managers, which add login sessions, folder handlers and file indexers to this machine.
test-desktops: deps-desktops build
	@ctest --preset $(PRESET) -j $(JOBS)

# Lays out by .clang-format every C++ line changed since it came in, committed or not, and new
# files not yet added; `make test` fails while one of them is not laid out so.
format:
	@tools/check-format.sh --fix

bench: build
	@tools/install-deps.sh bench
	@tools/bench.sh $(BUILD)

# Sorvel beside the clipboard history Linux users pick most often, measured in one run.
bench-peer: build
	@tools/install-deps.sh peer
	@bench/peer-table.sh $(BUILD)

demo: build
	@tools/demo.sh $(BUILD)

# Runs every fuzz target for a bounded time; new inputs that reach new code are kept in
# tests/fuzz/corpus/<target>/ and replayed by `make test`.
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@tools/fuzz.sh build/fuzz $(FUZZ_SECONDS)

install: configure-run
	@cmake --build --preset $(PRESET) -j $(JOBS) --target sorvel_dist
	@cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# Removes the files the last `make install` of this preset put in place, as its manifest lists
# them. The history and settings in the home folder stay (README: removing).
uninstall:
	@tools/uninstall.sh $(BUILD)/install_manifest.txt

# The Debian package sorvel_<version>_<arch>.deb, written to build/<preset>/package.
deb: configure-run
	@cmake --build --preset $(PRESET) -j $(JOBS) --target sorvel_dist
	@cd $(BUILD) && cpack --config CPackConfig.cmake
	@ls $(BUILD)/package/*.deb

clean:
	rm -rf build
