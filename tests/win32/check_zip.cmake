# Makes the Windows zip with CPack in the build folder and checks what it
# holds: both programs and the read-me, in one folder named like the zip.
#   cmake -DBUILD_DIR=dir -DCPACK=cpack -DVERSION=1.0.0 -P check_zip.cmake
set(name "zel-network-test-${VERSION}-win64")
file(REMOVE "${BUILD_DIR}/${name}.zip")
execute_process(COMMAND "${CPACK}" -G ZIP
  WORKING_DIRECTORY "${BUILD_DIR}"
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT EXISTS "${BUILD_DIR}/${name}.zip")
  message(FATAL_ERROR "cpack -G ZIP failed (${status}):\n${output}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${BUILD_DIR}/${name}.zip"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$|^$")
list(SORT entries)
set(expected
  "${name}/README.txt" "${name}/ZELNetworkTest.exe" "${name}/zelnettest.exe")
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${name}.zip holds:\n${listing}\nexpected: ${expected}")
endif()
