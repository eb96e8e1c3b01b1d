# Fails when a source of the core outside netwrite/system/ includes a system
# header (<unistd.h>, <windows.h>, <sys/stat.h>, ...): the runs must reach
# the operating system through the file layer alone, so that the fake file
# layer sees every call and each system's code stays in its own file.
#   cmake -DCORE=<netwrite folder> -P system_boundary.cmake
file(GLOB sources "${CORE}/*.h" "${CORE}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no sources found in ${CORE}")
endif()
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]*[./][^>]*>")
  foreach(line IN LISTS includes)
    list(APPEND offenders "${source}: ${line}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" shown)
  message(FATAL_ERROR "system headers outside netwrite/system/:\n${shown}")
endif()
