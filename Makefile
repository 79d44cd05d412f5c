# Quillora: the two commands are `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all deps configure build test bench run install clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Build, then run every test.
test: build
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure --timeout 300

bench: build
	@bench/run $(BUILD_DIR)

run: build
	@scripts/run $(BUILD_DIR)

# Installs under PREFIX and writes the installation values (see scripts/install).
PREFIX ?= /opt/quillora
install: build
	@BUILD_DIR=$(BUILD_DIR) scripts/install $(PREFIX)

clean:
	@rm -rf $(BUILD_DIR)
