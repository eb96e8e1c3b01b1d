# "zelnettest.exe -q stamp folder" in a fresh folder, then
# "zelnettest.exe -q check folder --run ID" with the id stamp printed: a
# Windows client's stamped files checked by the same program, and nothing
# in them changed by the check. The summaries are compared line by line
# with the listings; the line that says what the folder is on depends on
# the machine, and the run's id and times on the run, so they are left out.
#   cmake -DEMULATOR=wine -DPROGRAM=zelnettest.exe -DSTAMP_EXPECTED=listing
#         -DCHECK_EXPECTED=listing -DWORK_DIR=dir
#         -P zelnettest_stamp_check.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/folder")

# Runs zelnettest.exe with the arguments in a relative folder (so that the
# run does not depend on how the emulator names the build folder); `out`
# gets its summary with line ends, the folder line, ids and times made
# plain.
function(run_summary out)
  execute_process(
    COMMAND ${EMULATOR} "${PROGRAM}" ${ARGN}
    WORKING_DIRECTORY "${WORK_DIR}"
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${ARGN}: exit status ${status}, expected 0\n"
                        "${output}${errors}")
  endif()
  string(REPLACE "\r\n" "\n" output "${output}")
  string(REGEX REPLACE "Summary: folder on [^\n]*, [0-9]+ bytes free\n" ""
         output "${output}")
  set(raw "${output}" PARENT_SCOPE)
  string(REGEX REPLACE "run id [0-9A-F]+, (started|written) [-0-9T:.]+Z"
         "run id ID, \\1 TIME" output "${output}")
  string(REGEX REPLACE "--run [0-9A-F]+\n" "--run ID\n" output "${output}")
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

function(expect_listing output expected_file)
  file(READ "${expected_file}" expected)
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs from ${expected_file}; got:\n"
                        "${output}")
  endif()
endfunction()

run_summary(stamped -q stamp folder)
expect_listing("${stamped}" "${STAMP_EXPECTED}")
string(REGEX MATCH "--run ([0-9A-F]+)\n$" command "${raw}")
set(id "${CMAKE_MATCH_1}")

foreach(name zeltest0.txt zeltest1.txt)
  file(SHA256 "${WORK_DIR}/folder/${name}" before_${name})
  file(TIMESTAMP "${WORK_DIR}/folder/${name}" time_${name} "%s")
endforeach()

run_summary(checked -q check folder --run ${id})
expect_listing("${checked}" "${CHECK_EXPECTED}")

foreach(name zeltest0.txt zeltest1.txt)
  file(SIZE "${WORK_DIR}/folder/${name}" size)
  file(SHA256 "${WORK_DIR}/folder/${name}" after)
  file(TIMESTAMP "${WORK_DIR}/folder/${name}" time "%s")
  if(NOT size EQUAL 10486784 OR NOT after STREQUAL before_${name}
     OR NOT time STREQUAL time_${name})
    message(FATAL_ERROR "the check changed ${name}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
