# Runs the instrumented engine on a short benchmark, a two-thread search
# and a perft count, then merges the counts (clang) and writes the stamp
# "trained". Arguments: ENGINE, PROFILE_DIR, PROFDATA (clang only).

if(NOT IS_ABSOLUTE "${PROFILE_DIR}" OR NOT EXISTS "${ENGINE}")
  message(FATAL_ERROR "TrainProfile.cmake needs ENGINE and an absolute PROFILE_DIR")
endif()

# Counts of an earlier training would be added to this one's.
file(GLOB old "${PROFILE_DIR}/*.gcda" "${PROFILE_DIR}/*.profraw" "${PROFILE_DIR}/kestrun.profdata"
     "${PROFILE_DIR}/trained")
if(old)
  file(REMOVE ${old})
endif()
file(MAKE_DIRECTORY "${PROFILE_DIR}")

# bench arguments: hash MB, threads, limit, positions, limit type.
foreach(run "16;1;9" "16;2;8" "16;1;4;default;perft")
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
