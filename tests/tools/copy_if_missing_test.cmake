# Runs CopyIfMissing.cmake the way tools/run.sh does (relative paths from the
# working directory) and checks that it fills in missing files only.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data/sub" "${WORK}/run/data")
file(WRITE "${WORK}/data/augments.json" "shipped augments")
file(WRITE "${WORK}/data/sub/nested.json" "shipped nested")
file(WRITE "${WORK}/data/stats.json" "shipped stats")
file(WRITE "${WORK}/config.json" "shipped config")
file(WRITE "${WORK}/run/data/stats.json" "refreshed stats")

function(copy_if_missing src dst)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${src} -DDST=${dst} -P "${SCRIPT}"
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "CopyIfMissing ${src} -> ${dst} failed")
  endif()
endfunction()

function(expect_content path expected)
  if(NOT EXISTS "${WORK}/${path}")
    message(FATAL_ERROR "${path} is missing")
  endif()
  file(READ "${WORK}/${path}" actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${path} holds '${actual}', expected '${expected}'")
  endif()
endfunction()

copy_if_missing(data run/data)
copy_if_missing(config.json run/config.json)
expect_content(run/data/augments.json "shipped augments")
expect_content(run/data/sub/nested.json "shipped nested")
expect_content(run/data/stats.json "refreshed stats")
expect_content(run/config.json "shipped config")

file(WRITE "${WORK}/run/config.json" "user settings")
copy_if_missing(config.json run/config.json)
expect_content(run/config.json "user settings")
