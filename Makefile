# Entry points: `make test` (sanitizer build, each benchmark once, then all tests),
# `make demo` (release build of what the demo runs, then prints the demo
# document), `make bench`.

JOBS ?= $(shell nproc)
TEST_DIR := build/test
REL_DIR := build/release

# ccache hits across clones in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
export CCACHE_MAXSIZE := 5G
export ASAN_OPTIONS := detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1
# Tests and benchmarks never show windows on the developer's display; the
# display tests start a virtual one of their own.
export KRT_UI_HEADLESS := 1

.PHONY: deps test demo bench prefs format release clean

deps:
	@sh cmake/install-deps.sh

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DKRT_SANITIZE=ON -DKRT_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cmake --build $(TEST_DIR) --target run_benchmarks
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

release: deps
	cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(REL_DIR) -j $(JOBS)

# The demo builds only what it runs: the print host, the driver libraries and
# the sample models' driver folders, and the demo document.
DEMO_TARGETS := printhost demo_pdf

demo: deps
	cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(REL_DIR) -j $(JOBS) --target $(DEMO_TARGETS)
	@sh cmake/demo.sh $(REL_DIR)

bench: release
	@for b in $$(find $(REL_DIR)/bench -type f -executable -name '*_benchmark'); do echo "== $$b"; $$b || exit 1; done

# The printing preferences of a sample printer (PRINTER) on the display, or
# its printer properties (PREFS=--device); the sample printers are installed
# into the user's system root first when absent.
PRINTER ?= KRT-M35
PREFS ?=
prefs: deps
	cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(REL_DIR) -j $(JOBS) --target printprefs
	$(REL_DIR)/tools/printprefs/printprefs --install
	env -u KRT_UI_HEADLESS $(REL_DIR)/tools/printprefs/printprefs $(PREFS) "$(PRINTER)"

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
