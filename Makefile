# The two commands of the README. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# The checks beside them: the sanitizer build with its whole ctest, and the fuzz
# build (clang) with every target run for SECONDS seconds.
SAN_BUILD ?= build-san
FUZZ_BUILD ?= build-fuzz
SECONDS ?= 60

.PHONY: run test build deps bench clean sanitize fuzz

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -Wno-dev >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

# Reports inside third-party libraries are suppressed in tests/sanitizers/, each
# with its reason; a report anywhere else fails its test.
SAN_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1

sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -Wno-dev -DORVEK_SANITIZE=ON -DORVEK_BENCH=OFF >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && $(SAN_ENV) QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox \
	  ctest --output-on-failure -j $(JOBS) --timeout 1200

fuzz:
	@scripts/install-deps --fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -Wno-dev -DORVEK_FUZZ=ON \
	  -DORVEK_TESTS=OFF -DORVEK_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@scripts/run-fuzzers $(FUZZ_BUILD) $(SECONDS) $(JOBS)

run: build
	@scripts/run $(BUILD)

clean:
	@rm -rf $(BUILD)
