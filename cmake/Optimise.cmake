# The optimised build: link-time optimisation, and a profile-guided build in
# two stages. Every setting here applies to every target of the build, so
# there is no list of libraries to keep up: a new one is optimised like the
# rest.
#
#   KESTRUN_LTO=ON        link-time optimisation, in a fixed-address executable
#   KESTRUN_PGO=GENERATE  stage one: an instrumented build whose target
#                         kestrun_profile trains the engine
#   KESTRUN_PGO=USE       stage two: the build users get, steered by the counts
#   KESTRUN_PROFILE_DIR   where stage one leaves the counts and stage two reads
#                         them: one absolute directory for both
#
# The Makefile runs the stages in two build directories: stage one in
# $(BUILD)/instrumented, stage two in $(BUILD). GCC finds the counts of an
# object by its path relative to its build directory, so both directories
# must lay out the same targets. Neither the profile nor link-time
# optimisation changes what the engine does: bench counts the same nodes.

# The training, run by kestrun_profile (step 3) as a script of this file: a
# short bench with the net and one with the hand-written evaluation, a
# two-thread search and a perft count, about a second; then
# clang's raw counts are merged into one file. The stamp "trained" says the
# counts are complete.
if(CMAKE_SCRIPT_MODE_FILE)
  # Counts of an earlier training would add to this one's.
  file(GLOB old "${PROFILE_DIR}/*.gcda" "${PROFILE_DIR}/*.profraw"
       "${PROFILE_DIR}/kestrun.profdata" "${PROFILE_DIR}/trained")
  if(old)
    file(REMOVE ${old})
  endif()
  file(MAKE_DIRECTORY "${PROFILE_DIR}")
  # bench arguments: hash MB, threads, limit, positions, limit type, Use NNUE.
  foreach(run "16;1;9" "16;1;8;default;depth;false" "16;2;8" "16;1;4;default;perft")
    execute_process(COMMAND "${ENGINE}" bench ${run} INPUT_FILE /dev/null
                    OUTPUT_QUIET ERROR_VARIABLE report RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Training run \"bench ${run}\" failed (${status}):\n${report}")
    endif()
  endforeach()
  file(GLOB raw "${PROFILE_DIR}/*.profraw")
  if(raw)
    execute_process(COMMAND "${PROFDATA}" merge -o "${PROFILE_DIR}/kestrun.profdata" ${raw}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${PROFDATA} merge failed (${status})")
    endif()
  endif()
  file(TOUCH "${PROFILE_DIR}/trained")
  return()
endif()

# 1. Link-time optimisation, on its own or with either stage.
if(KESTRUN_LTO)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT kestrun_lto_works OUTPUT kestrun_lto_output LANGUAGES CXX)
  if(kestrun_lto_works)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  else()
    message(WARNING "No link-time optimisation with this tool chain: ${kestrun_lto_output}")
  endif()
  # Linked at a fixed address, the engine indexes its global tables with
  # absolute addresses instead of computing each from the instruction
  # pointer: bench runs about 3 % faster.
  add_compile_options(-fno-pie)
  add_link_options(-no-pie)
endif()

# 2. Can this tool chain make and use a profile? Where it cannot, the
# engine is built without one, with a warning saying what is missing.
set(kestrun_profile_stamp "${KESTRUN_PROFILE_DIR}/trained")
if(NOT KESTRUN_PGO MATCHES "^(OFF|GENERATE|USE)$")
  message(FATAL_ERROR "KESTRUN_PGO is OFF, GENERATE or USE, not ${KESTRUN_PGO}")
endif()
if(NOT KESTRUN_PGO STREQUAL "OFF" AND NOT IS_ABSOLUTE "${KESTRUN_PROFILE_DIR}")
  message(FATAL_ERROR "KESTRUN_PGO=${KESTRUN_PGO} needs KESTRUN_PROFILE_DIR, an absolute path")
endif()
if(NOT KESTRUN_PGO STREQUAL "OFF" AND NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  message(WARNING "No profile-guided build with ${CMAKE_CXX_COMPILER_ID}: building without it")
  set(KESTRUN_PGO "OFF")
endif()
# Clang's raw counts are merged by the llvm-profdata of its own release.
if(KESTRUN_PGO STREQUAL "GENERATE" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  get_filename_component(kestrun_compiler_dir "${CMAKE_CXX_COMPILER}" REALPATH)
  get_filename_component(kestrun_compiler_dir "${kestrun_compiler_dir}" DIRECTORY)
  string(REGEX MATCH "^[0-9]+" kestrun_clang_major "${CMAKE_CXX_COMPILER_VERSION}")
  find_program(KESTRUN_LLVM_PROFDATA NAMES llvm-profdata-${kestrun_clang_major} llvm-profdata
               HINTS "${kestrun_compiler_dir}" NO_DEFAULT_PATH)
  find_program(KESTRUN_LLVM_PROFDATA NAMES llvm-profdata-${kestrun_clang_major} llvm-profdata)
  if(NOT KESTRUN_LLVM_PROFDATA)
    message(WARNING "llvm-profdata (Debian: llvm-${kestrun_clang_major}) not found: "
                    "the engine is built without a profile")
    set(KESTRUN_PGO "OFF")
  endif()
endif()
# The instrumented engine links the compiler's profile runtime (clang's is
# in Debian's libclang-rt-N-dev).
if(KESTRUN_PGO STREQUAL "GENERATE")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fprofile-generate)
  check_cxx_source_compiles("int main() { return 0; }" KESTRUN_PROFILE_RUNTIME_WORKS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT KESTRUN_PROFILE_RUNTIME_WORKS)
    message(WARNING "The compiler cannot link an instrumented program: the engine is built "
                    "without a profile")
    set(KESTRUN_PGO "OFF")
  endif()
endif()
if(KESTRUN_PGO STREQUAL "USE" AND NOT EXISTS "${kestrun_profile_stamp}")
  message(WARNING "No trained profile in ${KESTRUN_PROFILE_DIR}: the engine is built without one")
  set(KESTRUN_PGO "OFF")
endif()

# 3. Stage one: every target instrumented (the Makefile builds only the
# engine here), compile and link flags alike, as link-time optimisation
# compiles again at the link; C++ only, as an assembler source (an embedded
# file) has nothing to count. GCC names its counts by
# object paths relative to the build directory, so that stage two finds
# them, and counts atomically, as training runs two search threads. The
# target kestrun_profile trains the engine; in the other stages it does
# nothing, so that the Makefile can ask for it whatever the stage.
if(KESTRUN_PGO STREQUAL "GENERATE")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(kestrun_profile_flags -fprofile-generate=${KESTRUN_PROFILE_DIR}
        -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-update=atomic)
  else()
    set(kestrun_profile_flags -fprofile-generate=${KESTRUN_PROFILE_DIR})
  endif()
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${kestrun_profile_flags}>")
  add_link_options(${kestrun_profile_flags})
  add_custom_command(
    OUTPUT "${kestrun_profile_stamp}"
    COMMAND "${CMAKE_COMMAND}" -DENGINE=$<TARGET_FILE:kestrun>
            "-DPROFILE_DIR=${KESTRUN_PROFILE_DIR}" "-DPROFDATA=${KESTRUN_LLVM_PROFDATA}"
            -P "${CMAKE_CURRENT_LIST_FILE}"
    DEPENDS kestrun "${CMAKE_CURRENT_LIST_FILE}"
    COMMENT "Training the instrumented engine on bench and perft"
    VERBATIM)
  add_custom_target(kestrun_profile DEPENDS "${kestrun_profile_stamp}")
else()
  add_custom_target(kestrun_profile)
endif()

# 4. Stage two: every target compiled with the counts (code that stage one
# never ran, the tests', simply gets none). A profile a little older than
# the sources (a function changed since) only loses that function's
# feedback; it must not stop the build. The build tools do not see the
# counts as an input, so every source is told to recompile when a new
# profile is trained (kestrun_recompile_on_new_profile, called once every
# folder is added): objects of two profiles in one link-time optimised
# program stop the link.
if(KESTRUN_PGO STREQUAL "USE")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(kestrun_profile_flags -fprofile-use=${KESTRUN_PROFILE_DIR}
        -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-partial-training
        -fprofile-correction -Wno-missing-profile -Wno-coverage-mismatch)
    add_link_options(-fprofile-use=${KESTRUN_PROFILE_DIR} -fprofile-partial-training)
  else()
    set(kestrun_profile_flags -fprofile-use=${KESTRUN_PROFILE_DIR}/kestrun.profdata
        -Wno-profile-instr-out-of-date -Wno-profile-instr-unprofiled -Wno-backend-plugin)
  endif()
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${kestrun_profile_flags}>")
endif()

# Source properties belong to the folder whose targets compile the source,
# so this names every folder with targets of its own.
function(kestrun_recompile_on_new_profile)
  if(NOT KESTRUN_PGO STREQUAL "USE")
    return()
  endif()
  set(folders src tests match datagen train bench fuzz nets)
  list(TRANSFORM folders PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE patterns)
  list(TRANSFORM patterns APPEND "/*.cpp")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  # Appended: a source may depend on another file already (the embedded net).
  set_property(SOURCE ${sources} DIRECTORY ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/datagen
               ${CMAKE_SOURCE_DIR}/train APPEND PROPERTY OBJECT_DEPENDS "${kestrun_profile_stamp}")
endfunction()
