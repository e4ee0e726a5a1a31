# The two commands a sysop needs: `make demo` starts the door on the demo board, `make test`
# builds everything and runs every test. Both install what they need first. `make demo PORT=2323`
# has the demo board answer telnet calls on that TCP port instead, on 127.0.0.1 unless HOST names
# another address; UTF8=1 sends those callers UTF-8. WEB=8080 also starts tardex-web on that port of
# 127.0.0.1 beside the board, its links named in the board's web.cfg.
# `make install` puts the programs, manual pages, guide and demo board under PREFIX (DESTDIR in
# front when given, for staging), `make uninstall` takes away what that install put there, and
# `make deb` builds the Debian package in the build folder.
BUILD ?= build
PORT ?=
UTF8 ?=
WEB ?=
# Only an address given on make's command line: some shells export HOST as the machine's name.
DEMO_HOST = $(if $(filter command line,$(origin HOST)),$(HOST))
PREFIX ?= /usr/local
DESTDIR ?=
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
FUZZ_TARGETS ?=
TEST_JOBS ?= $(shell nproc)

.PHONY: all deps build asan test demo bench fuzz clean install uninstall deb

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

# Every test twice: as built for use, and with the programs and tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report fails its test. Each run has TEST_JOBS tests at once
# (the cores unless told); the end-to-end tests run side by side in theirs, on as many pytest-xdist
# workers as the build folder was configured with (TARDEX_E2E_WORKERS, the cores unless told).
test: build asan
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARDEX_SANITIZE=ON
	cmake --build $(ASAN_BUILD)

demo: build
	@TARDEX_BUILD="$(BUILD)" UTF8="$(UTF8)" WEB="$(WEB)" sh scripts/demo.sh $(PORT) $(DEMO_HOST)

# ripgrep stands beside the catalogue search; GNU time measures each program's peak memory and
# strace counts the door's writes.
bench: build
	@sh scripts/install-deps.sh bench
	@bash bench/run-all.sh $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST="$(BUILD)/install_manifest.txt" -P cmake/Uninstall.cmake

deb: build
	cd $(BUILD) && cpack -G DEB

# Each fuzz target for FUZZ_TIME seconds (FUZZ_TARGETS names some of them), stopping at the first
# finding.
fuzz:
	@sh scripts/install-deps.sh fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTARDEX_FUZZ=ON
	cmake --build $(FUZZ_BUILD) --target fuzz_targets
	@sh fuzz/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_TIME) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
