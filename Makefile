# Front door:
#
#   make            build/kestrun, the fastest engine this tool chain makes:
#                   profile-guided, link-time optimised, for this processor
#   make run        build it and start it in UCI mode
#   make test       build everything and run every test against that engine
#   make install    copy the engine and its manual page under
#                   $(DESTDIR)$(PREFIX); make uninstall removes them
#
# Variables, for any target:
#
#   PGO=0        no profile-guided stage           LTO=0  no link-time optimisation
#   NATIVE=0     no -march=native: a binary for other x86-64 processors
#   CXX=g++      another compiler, in a build directory of its own (build-g++)
#   BUILD=dir    the build directory               JOBS=n compile jobs (all cores)
#   CMAKE_ARGS   further CMake settings for both stages, e.g. -DKESTRUN_WERROR=ON
#   EXE=path     how testing frameworks build: only the engine, copied to path
#   PREFIX, DESTDIR  where `make install` puts the files
#
# With PGO=1 the engine is built in two stages: stage one builds an
# instrumented engine in $(BUILD)/instrumented and trains it, which leaves
# its counts in $(BUILD)/profile; stage two builds $(BUILD) steered by them.
# Changed sources rebuild and retrain stage one, and the new counts
# recompile stage two. What each setting does to the compiler is in
# cmake/Optimise.cmake.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
PGO ?= 1
LTO ?= 1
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
SETTINGS = -DCMAKE_BUILD_TYPE=Release $(COMPILER_FLAG) \
  -DKESTRUN_LTO=$(call on_off,$(LTO)) -DKESTRUN_NATIVE=$(call on_off,$(NATIVE)) \
  -DKESTRUN_PROFILE_DIR=$(abspath $(BUILD))/profile $(CMAKE_ARGS)
ifeq ($(call on_off,$(PGO)),ON)
STAGE_ONE = cmake -S . -B $(BUILD)/instrumented $(SETTINGS) -DKESTRUN_PGO=GENERATE \
  -DKESTRUN_TESTS=OFF >/dev/null && cmake --build $(BUILD)/instrumented -j $(JOBS) \
  --target kestrun_profile
STAGE_TWO = cmake -S . -B $(BUILD) $(SETTINGS) -DKESTRUN_PGO=USE >/dev/null
else
STAGE_ONE = @:
STAGE_TWO = cmake -S . -B $(BUILD) $(SETTINGS) -DKESTRUN_PGO=OFF >/dev/null
endif

.PHONY: all everything configure engine run test install uninstall clean

ifdef EXE
all: engine
	mkdir -p $(dir $(EXE))
	cp $(BUILD)/kestrun $(EXE)
else
all: everything
endif

everything:
	$(STAGE_ONE)
	$(STAGE_TWO)
	cmake --build $(BUILD) -j $(JOBS)

# Stage two's settings alone, without building or training.
configure:
	$(STAGE_TWO)

engine:
	$(STAGE_ONE)
	$(STAGE_TWO)
	cmake --build $(BUILD) -j $(JOBS) --target kestrun

run: engine
	./$(BUILD)/kestrun

test: everything
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

install: engine
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man6
	install -m 755 $(BUILD)/kestrun $(DESTDIR)$(PREFIX)/bin/kestrun
	install -m 644 doc/kestrun.6 $(DESTDIR)$(PREFIX)/share/man/man6/kestrun.6

uninstall:
	rm -f $(DESTDIR)$(PREFIX)/bin/kestrun $(DESTDIR)$(PREFIX)/share/man/man6/kestrun.6

clean:
	rm -rf $(BUILD)
