# Makes the Windows zip as a packager does, in a build folder of its own
# configured without the tests (cpack builds everything its folder builds),
# and checks what it holds: both programs and the read-me, in one folder
# named like the zip, and the monitoring examples in a folder of their own.
#   cmake -DSOURCE_DIR=src -DBUILD_DIR=dir -DCPACK=cpack -DVERSION=1.0.0
#         -DTOOLCHAIN=file -DLAUNCHER=ccache -P check_zip.cmake
# The package's build folder is BUILD_DIR/package-tree.
set(tree "${BUILD_DIR}/package-tree")
set(name "zel-network-test-${VERSION}-win64")

function(run_step what)
  execute_process(COMMAND ${ARGN}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()

run_step("configuring the package's build folder"
  "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${tree}"
  "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}"
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BUILD_TESTS=OFF)
run_step("building the programs" "${CMAKE_COMMAND}" --build "${tree}" -j 2)
if(EXISTS "${tree}/tests")
  message(FATAL_ERROR "the package's build folder built the tests")
endif()
file(REMOVE "${tree}/${name}.zip")
execute_process(COMMAND "${CPACK}" -G ZIP
  WORKING_DIRECTORY "${tree}"
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT EXISTS "${tree}/${name}.zip")
  message(FATAL_ERROR "cpack -G ZIP failed (${status}):\n${output}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${tree}/${name}.zip"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$|^$")
list(SORT entries)
set(expected
  "${name}/README.txt" "${name}/ZELNetworkTest.exe"
  "${name}/monitoring/zelnettest-alerts.yml"
  "${name}/monitoring/zelnettest-verify.xml" "${name}/zelnettest.exe")
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${name}.zip holds:\n${listing}\nexpected: ${expected}")
endif()
