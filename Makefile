# Front door: `make` builds build/kestrun, the fastest engine this tool
# chain makes (profile-guided, link-time optimised, for this processor);
# `make run` starts it in UCI mode, `make test` builds and runs every test
# through CTest against that engine, `make install` copies the engine and
# its manual page under PREFIX.
#
#   PGO=0     plain Release build: no profile, no link-time optimisation
#             (add LTO=1 to keep the latter), for debugging
#   NATIVE=0  portable build: no -march=native, for other processors
#   CMAKE_ARGS  further CMake settings for both stages, e.g.
#             CMAKE_ARGS=-DKESTRUN_WERROR=ON
#
# The profile-guided build has two stages, both run by `make`: an
# instrumented engine built in $(BUILD)/instrumented runs a short bench and
# perft, then $(BUILD) is built with the counts it left in $(BUILD)/profile.
# Changed sources rebuild the instrumented engine, which trains again, and
# the new profile rebuilds the engine.
#
# Testing frameworks build with `make EXE=<path> CXX=<compiler>`: CXX is
# CMake's compiler, EXE receives a copy of the engine (only the engine is
# built then).
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
BINDIR = $(DESTDIR)$(PREFIX)/bin
MAN6DIR = $(DESTDIR)$(PREFIX)/share/man/man6
PGO ?= 1
LTO ?= $(PGO)
NATIVE ?= 1
CMAKE_ARGS ?=

# Make's own default CXX means "not chosen": then clang++, which builds the
# faster engine here, when it is installed, else CMake's choice. A chosen
# compiler gets a build directory of its own, and is passed on every run, so
# that CMake starts the directory afresh should it have been configured with
# another one.
ifneq ($(filter default undefined,$(origin CXX)),)
BUILD ?= build
PREFERRED_CXX := $(shell command -v clang++ 2>/dev/null)
COMPILER_FLAG = $(if $(PREFERRED_CXX),-DCMAKE_CXX_COMPILER=$(PREFERRED_CXX))
else
BUILD ?= build-$(notdir $(CXX))
COMPILER_FLAG = -DCMAKE_CXX_COMPILER=$(CXX)
endif

on_off = $(if $(filter 1 ON on yes true,$(1)),ON,OFF)
PROFILE_DIR = $(abspath $(BUILD))/profile
INSTRUMENTED = $(BUILD)/instrumented
COMMON_FLAGS = -DCMAKE_BUILD_TYPE=Release $(COMPILER_FLAG) \
  -DKESTRUN_LTO=$(call on_off,$(LTO)) -DKESTRUN_NATIVE=$(call on_off,$(NATIVE)) \
  -DKESTRUN_PROFILE_DIR=$(PROFILE_DIR) $(CMAKE_ARGS)
ifeq ($(call on_off,$(PGO)),ON)
STAGE_FLAG = -DKESTRUN_PGO=USE
else
STAGE_FLAG = -DKESTRUN_PGO=OFF
endif
CONFIGURE = cmake -S . -B $(BUILD) $(COMMON_FLAGS) $(STAGE_FLAG) >/dev/null

.PHONY: all configure profile engine run test install uninstall clean

ifdef EXE
all: engine
	mkdir -p $(dir $(EXE))
	cp $(BUILD)/kestrun $(EXE)
else
all: profile
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)
endif

# Stage one: the instrumented engine and its training (nothing with PGO=0).
profile:
ifeq ($(call on_off,$(PGO)),ON)
	cmake -S . -B $(INSTRUMENTED) $(COMMON_FLAGS) -DKESTRUN_PGO=GENERATE -DKESTRUN_TESTS=OFF >/dev/null
	cmake --build $(INSTRUMENTED) -j $(JOBS) --target kestrun_profile
endif

# Stage two's settings alone, without training.
configure:
	$(CONFIGURE)

engine: profile
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target kestrun

run: engine
	./$(BUILD)/kestrun

test: profile
	$(CONFIGURE)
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
