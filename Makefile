# Quillora: the two commands are `make run` and `make test`.
# One line per step and the compiler's messages: no "Entering directory"
# lines from this make or the build's own.
MAKEFLAGS += --no-print-directory
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

# The sanitizer builds of `make test`: Clang, each in a folder of its own,
# Debug at -O1 so assertions and thread checks run, without the benchmarks,
# fuzz targets and end-to-end tests, which they do not run. Clang also checks
# the thread-safety annotations.
ASAN_BUILD_DIR ?= build-asan
TSAN_BUILD_DIR ?= build-tsan
CLANG_CMAKE_FLAGS = -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG='-O1 -g' -DCMAKE_CXX_FLAGS_DEBUG='-O1 -g' \
	-DQUILLORA_BUILD_BENCHMARKS=OFF -DQUILLORA_BUILD_FUZZERS=OFF -DQUILLORA_BUILD_E2E_TESTS=OFF
# A finding fails its test. The crash reporter handles fatal signals itself,
# as it does in the programs, so AddressSanitizer leaves them to it, and to
# the alternate stacks the programs give their threads: the sanitizer's own
# are too small for the handler's instrumented frames.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:use_sigaltstack=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:report_signal_unsafe=0:suppressions=$(CURDIR)/tests/tsan.supp
CTEST = ctest -j $(JOBS) --output-on-failure --timeout 300

.PHONY: all deps configure build test test-gcc check-format build-asan test-asan build-tsan test-tsan bench run install uninstall deb clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Everything CI checks, each step timed: the format, the build and every
# test, then the unit and process tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the unit tests under ThreadSanitizer.
test: deps
	@scripts/step "format" $(MAKE) --no-print-directory check-format
	@scripts/step "build" $(MAKE) --no-print-directory build
	@scripts/step "tests" $(MAKE) --no-print-directory test-gcc
	@scripts/step "asan+ubsan build" $(MAKE) --no-print-directory build-asan
	@scripts/step "asan+ubsan unit and process tests" $(MAKE) --no-print-directory test-asan
	@scripts/step "tsan build" $(MAKE) --no-print-directory build-tsan
	@scripts/step "tsan unit tests" $(MAKE) --no-print-directory test-tsan

check-format:
	@scripts/check-format

# Every test of the main build.
test-gcc: build
	@cd $(BUILD_DIR) && $(CTEST)

build-asan:
	@$(MAKE) --no-print-directory build BUILD_DIR=$(ASAN_BUILD_DIR) \
		CMAKE_FLAGS="$(CLANG_CMAKE_FLAGS) -DQUILLORA_SANITIZE=address,undefined"

test-asan: build-asan
	@cd $(ASAN_BUILD_DIR) && $(SANITIZER_ENV) $(CTEST) -L 'unit|process'

build-tsan:
	@$(MAKE) --no-print-directory build BUILD_DIR=$(TSAN_BUILD_DIR) \
		CMAKE_FLAGS="$(CLANG_CMAKE_FLAGS) -DQUILLORA_SANITIZE=thread"

# ThreadSanitizer holds back asynchronous signals while a handler blocks, so
# the crash reporter's watchdog (SIGALRM) cannot end a blocked report there.
# It would also report the crash callback's allocations inside the fatal-signal
# handler, which the reporter accepts and bounds with that watchdog
# (report_signal_unsafe=0 above).
# For the same reason a signal sent to the popup menu's waiter thread, which
# blocks in waitpid, is not handled until the wait ends.
TSAN_EXCLUDED = CrashReportingTest.ACallbackThatBlocksCannotHangTheProcess|PopupMenuTest.TheDialogIsWaitedForOnAThreadWithAnAlternateSignalStack

test-tsan: build-tsan
	@cd $(TSAN_BUILD_DIR) && $(SANITIZER_ENV) $(CTEST) -L unit -E '$(TSAN_EXCLUDED)'

bench: build
	@bench/run $(BUILD_DIR)

run: build
	@scripts/run $(BUILD_DIR)

# Installs under PREFIX (DESTDIR stages) and writes the installation values
# (see scripts/install); uninstall removes both again.
PREFIX ?= /usr/local
install: build
	@BUILD_DIR=$(BUILD_DIR) DESTDIR=$(DESTDIR) scripts/install $(PREFIX)

uninstall:
	@DESTDIR=$(DESTDIR) scripts/uninstall $(PREFIX)

# The Debian package, in out/.
deb: build
	@scripts/deb $(BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(TSAN_BUILD_DIR)
