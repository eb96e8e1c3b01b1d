# Runs "zelnettest.exe write folder" in a fresh folder and compares what it
# prints, line by line, with the listing the Linux build prints for the same
# run. Windows ends lines with CR LF; the lines themselves must be the same.
# The last line says what the folder is on, which depends on the machine:
# it is checked for its form and left out of the comparison. With
# -DTEST=verify, "zelnettest.exe -q verify folder" and its summary.
#   cmake -DEMULATOR=wine -DPROGRAM=zelnettest.exe -DEXPECTED=listing
#         -DWORK_DIR=dir [-DTEST=verify] -P run_zelnettest.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/folder")

# A relative folder, so that the run does not depend on how the emulator
# names the build folder.
if(TEST STREQUAL "verify")
  set(arguments -q verify folder)
else()
  set(arguments write folder)
endif()
execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}" ${arguments}
  WORKING_DIRECTORY "${WORK_DIR}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)

if(NOT status STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}, expected 0\n${errors}")
endif()
string(REPLACE "\r\n" "\n" output "${output}")
string(REGEX MATCH "Summary: folder on [^\n]*, [0-9]+ bytes free\n$" folder_line
       "${output}")
if(NOT folder_line)
  message(FATAL_ERROR "no line says what the folder is on:\n${output}")
endif()
string(LENGTH "${output}" output_length)
string(LENGTH "${folder_line}" folder_line_length)
math(EXPR kept "${output_length} - ${folder_line_length}")
string(SUBSTRING "${output}" 0 ${kept} output)
# Verify's run id and start differ from run to run.
string(REGEX REPLACE "Summary: run id [0-9A-F]+, started [-0-9T:.]+Z\n"
       "Summary: run id ID, started TIME\n" output "${output}")
file(READ "${EXPECTED}" expected)
if(NOT output STREQUAL expected)
  file(WRITE "${WORK_DIR}/actual.txt" "${output}")
  message(FATAL_ERROR "output differs from ${EXPECTED}; got (also in "
                      "${WORK_DIR}/actual.txt):\n${output}")
endif()
foreach(name zeltest0.txt zeltest1.txt)
  file(SIZE "${WORK_DIR}/folder/${name}" size)
  if(NOT size EQUAL 10486784)
    message(FATAL_ERROR "${name} holds ${size} bytes, expected 10486784")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
