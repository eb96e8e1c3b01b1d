# GoogleTest for a cross build. Debian's GoogleTest libraries are built for
# the build machine, so find_package(GTest) would hand a Windows build Linux
# libraries; the googletest package ships the sources, which are built here
# for the target instead. Defines the same GTest:: targets as find_package
# and includes the GoogleTest module.
set(ZEL_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources to build for the target")
if(NOT EXISTS ${ZEL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${ZEL_GOOGLETEST_SOURCE_DIR}; "
                      "install Debian's googletest package")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${ZEL_GOOGLETEST_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

include(GoogleTest)

# The test programs run under Wine. Listing their tests at build time would
# need a running Wine during the build, so they are listed when CTest runs
# (scripts/test-windows has the prefix up by then). Wine's start-up on a
# busy two-core machine can pass GoogleTest's 5 s listing limit, hence the
# longer one. A caller's own DISCOVERY_TIMEOUT, given later, still wins.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
function(gtest_discover_tests target)
  _gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 ${ARGN})
endfunction()
