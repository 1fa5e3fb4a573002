# Quillspan: `make run` and `make test` each set up a fresh Debian 12 machine
# (Debian and npm packages), build, and then run the program or every suite.
BUILD_DIR := build/cmake
BINARY := $(BUILD_DIR)/bin/quillspan
NPM_STAMP := node_modules/.quillspan-npm-ci

# `make install` lays the program out under PREFIX (lib/quillspan, a launcher
# in bin, the desktop entry, icons and AppStream data under share).
PREFIX ?= $(HOME)/.local

.PHONY: setup debian-packages build run test lint install clean

setup: debian-packages $(NPM_STAMP)

# The Debian packages, checked once a run of make.
debian-packages:
	@bash scripts/setup-debian.sh

# npm ci (after the Debian packages, which bring node and npm), then our
# small fixes to installed libraries (patches/, applied by patch-package;
# each patch names its library's exact version).
$(NPM_STAMP): package.json package-lock.json $(wildcard patches/*.patch) | debian-packages
	PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
	node_modules/.bin/patch-package --error-on-fail
	@touch $@

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then $(BINARY); \
	else xvfb-run -a -s "-screen 0 1600x1000x24" $(BINARY); fi

test: build
	@bash scripts/run-tests.sh

install: build
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# ESLint, the formatters' checks and the type checks (also a suite of `make test`).
lint: setup
	@bash scripts/lint.sh

clean:
	rm -rf build
