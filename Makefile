# The two commands a sysop needs: `make demo` starts the door on the demo board, `make test`
# builds everything and runs every test. Both install what they need first.
BUILD ?= build

.PHONY: all deps build test demo bench clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure

demo: build
	@sh scripts/demo.sh

bench: build
	@sh bench/run-all.sh $(BUILD)

clean:
	rm -rf $(BUILD)
