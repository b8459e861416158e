# Front door: `make` builds build/kestrun (Release), `make run` starts it in
# UCI mode, `make test` builds and runs every test through CTest, `make
# install` copies the engine and its manual page under PREFIX.
#
# Testing frameworks build with `make EXE=<path> CXX=<compiler>`: CXX is
# CMake's compiler, EXE receives a copy of the engine (only the engine is
# built then).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
BINDIR = $(DESTDIR)$(PREFIX)/bin
MAN6DIR = $(DESTDIR)$(PREFIX)/share/man/man6

# Make's own default CXX means "not chosen": CMake then picks the compiler.
# A chosen compiler gets a build directory of its own, and is passed on
# every run, so that CMake starts the directory afresh should it have been
# configured with another one.
ifneq ($(filter default undefined,$(origin CXX)),)
BUILD ?= build
COMPILER_FLAG =
else
BUILD ?= build-$(notdir $(CXX))
COMPILER_FLAG = -DCMAKE_CXX_COMPILER=$(CXX)
endif

.PHONY: all configure engine run test install uninstall clean

ifdef EXE
all: engine
	mkdir -p $(dir $(EXE))
	cp $(BUILD)/kestrun $(EXE)
else
all: configure
	cmake --build $(BUILD) -j $(JOBS)
endif

configure:
	@if test ! -f $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(COMPILER_FLAG); \
	elif test -n "$(COMPILER_FLAG)"; then \
	  cmake -S . -B $(BUILD) $(COMPILER_FLAG) >/dev/null; \
	fi

engine: configure
	cmake --build $(BUILD) -j $(JOBS) --target kestrun

run: engine
	./$(BUILD)/kestrun

test: configure
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

install: engine
	install -d $(BINDIR) $(MAN6DIR)
	install -m 755 $(BUILD)/kestrun $(BINDIR)/kestrun
	install -m 644 doc/kestrun.6 $(MAN6DIR)/kestrun.6

uninstall:
	rm -f $(BINDIR)/kestrun $(MAN6DIR)/kestrun.6

clean:
	rm -rf $(BUILD)
