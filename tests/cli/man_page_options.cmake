# Checks that every option `zelnettest --help` lists is described in the
# man page, so that the two cannot drift apart.
#   cmake -DZELNETTEST=<program> -DMAN_PAGE=<zelnettest.1>
#         [-DEMULATOR=wine] -P man_page_options.cmake
# A cross-built zelnettest.exe runs through its emulator.
execute_process(COMMAND ${EMULATOR} "${ZELNETTEST}" --help
  OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zelnettest --help exited with ${status}")
endif()

# The man page's source as plain words: "\-" is a hyphen, "\fB" and the like
# switch fonts.
file(READ "${MAN_PAGE}" man)
string(REPLACE "\\-" "-" man "${man}")
string(REGEX REPLACE "\\\\f[BIRP]" "" man "${man}")

# An option line of the help starts with blanks and a dash; its first column
# may name several spellings ("-q, --quiet").
string(REGEX MATCHALL "\n +-[^ ,\n]*(, -[^ ,\n]*)*" columns "${help}")
list(LENGTH columns count)
if(count EQUAL 0)
  message(FATAL_ERROR "no options found in zelnettest --help:\n${help}")
endif()
set(missing "")
foreach(column IN LISTS columns)
  string(STRIP "${column}" column)
  string(REPLACE ", " ";" spellings "${column}")
  foreach(spelling IN LISTS spellings)
    string(REGEX REPLACE "[[=].*$" "" option "${spelling}")
    string(REGEX MATCH "(^|[^-A-Za-z])${option}([^-A-Za-z]|$)" found "${man}")
    if(NOT found)
      list(APPEND missing "${option}")
    endif()
  endforeach()
endforeach()
if(missing)
  message(FATAL_ERROR "options of zelnettest --help missing from ${MAN_PAGE}: ${missing}")
endif()
message(STATUS "${count} option lines of zelnettest --help all in the man page")
