# Link-time optimisation and the two stages of the profile-guided build.
# The Makefile drives the stages: GENERATE builds an instrumented engine in
# a directory of its own and trains it (target kestrun_profile), USE builds
# the engine users get with that profile. Both name the same
# KESTRUN_PROFILE_DIR.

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

set(kestrun_profile_stamp "${KESTRUN_PROFILE_DIR}/trained")

if(NOT KESTRUN_PGO STREQUAL "OFF")
  if(NOT KESTRUN_PGO MATCHES "^(GENERATE|USE)$")
    message(FATAL_ERROR "KESTRUN_PGO is OFF, GENERATE or USE, not ${KESTRUN_PGO}")
  endif()
  if(NOT IS_ABSOLUTE "${KESTRUN_PROFILE_DIR}")
    message(FATAL_ERROR "KESTRUN_PGO=${KESTRUN_PGO} needs KESTRUN_PROFILE_DIR, an absolute path")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    message(WARNING "No profile-guided build with ${CMAKE_CXX_COMPILER_ID}: building without it")
    set(KESTRUN_PGO "OFF")
  endif()
endif()

# Clang's raw profiles are merged by the llvm-profdata of its own release.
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

# Applies the stage to the engine's own code (the tests are not profiled):
# `engine` the executable, then every library of the engine's code.
function(kestrun_profile_guided engine)
  set(libraries ${ARGN})
  set(dir "${KESTRUN_PROFILE_DIR}")
  if(KESTRUN_PGO STREQUAL "GENERATE")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # Object names relative to the build directory, so that the USE build
      # finds them; atomic counters, as training runs two search threads.
      set(flags -fprofile-generate=${dir} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
                -fprofile-update=atomic)
    else()
      set(flags -fprofile-generate=${dir})
    endif()
    # Whatever links an instrumented library links the profile runtime.
    foreach(target ${libraries} ${engine})
      target_compile_options(${target} PRIVATE ${flags})
    endforeach()
    foreach(target ${libraries})
      target_link_options(${target} INTERFACE ${flags})
    endforeach()

    add_custom_command(
      OUTPUT "${kestrun_profile_stamp}"
      COMMAND "${CMAKE_COMMAND}" -DENGINE=$<TARGET_FILE:${engine}> "-DPROFILE_DIR=${dir}"
              "-DPROFDATA=${KESTRUN_LLVM_PROFDATA}" -P "${CMAKE_SOURCE_DIR}/cmake/TrainProfile.cmake"
      DEPENDS ${engine} "${CMAKE_SOURCE_DIR}/cmake/TrainProfile.cmake"
      COMMENT "Training the instrumented engine on bench and perft"
      VERBATIM)
    add_custom_target(kestrun_profile DEPENDS "${kestrun_profile_stamp}")
    return()
  endif()

  if(NOT TARGET kestrun_profile)
    # Built without a profile: the Makefile asks for this target all the same.
    add_custom_target(kestrun_profile)
  endif()
  if(NOT KESTRUN_PGO STREQUAL "USE")
    return()
  endif()
  if(NOT EXISTS "${kestrun_profile_stamp}")
    message(WARNING "No trained profile in ${dir}: the engine is built without one")
    return()
  endif()

  # A profile a little older than the sources (a function changed since)
  # only loses that function's feedback; it must not stop the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(flags -fprofile-use=${dir} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
              -fprofile-partial-training -fprofile-correction
              -Wno-missing-profile -Wno-coverage-mismatch)
    foreach(target ${libraries})
      target_link_options(${target} INTERFACE -fprofile-use=${dir} -fprofile-partial-training)
    endforeach()
  else()
    set(flags -fprofile-use=${dir}/kestrun.profdata
              -Wno-profile-instr-out-of-date -Wno-profile-instr-unprofiled -Wno-backend-plugin)
  endif()
  # A new profile recompiles everything it steers.
  foreach(target ${libraries} ${engine})
    target_compile_options(${target} PRIVATE ${flags})
    get_target_property(sources ${target} SOURCES)
    # Appended: a source may depend on another file already (the embedded net).
    set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS "${kestrun_profile_stamp}")
  endforeach()
endfunction()
