# Runs "zelnettest.exe write folder" in a fresh folder and compares what it
# prints, line by line, with the listing the Linux build prints for the same
# run. Windows ends lines with CR LF; the lines themselves must be the same.
#   cmake -DEMULATOR=wine -DPROGRAM=zelnettest.exe -DEXPECTED=listing
#         -DWORK_DIR=dir -P run_zelnettest.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/folder")

# A relative folder, so that the run does not depend on how the emulator
# names the build folder.
execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}" write folder
  WORKING_DIRECTORY "${WORK_DIR}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)

if(NOT status STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}, expected 0\n${errors}")
endif()
string(REPLACE "\r\n" "\n" output "${output}")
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
