# zelnettest.exe's command line as Windows users type it, under Wine:
#  - "/?" shows the help, as Windows programs do;
#  - "folder\" (a backslash before the closing quote) leaves a quote at the
#    end of the argument: the folder is read without it, with a note;
#  - a folder with a blank, not quoted, is shown quoted with the options;
#  - a reader that goes away ("| head") is reported as a broken pipe.
#   cmake -DEMULATOR=wine -DPROGRAM=zelnettest.exe -DWORK_DIR=dir
#         -P zelnettest_arguments.cmake

# The program's own words on standard error in `text`, set in `out`:
# Windows line ends made plain, and Wine's own diagnostics (for example on
# the volume of Z:\) left out, as they are not the program's words.
function(program_words out text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REGEX REPLACE "(^|\n)wine: [^\n]*\n" "\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Runs the program with the arguments given in the work folder; sets
# `status` and `errors` (its own words on standard error) in the caller.
function(run_in_work_dir)
  execute_process(
    COMMAND ${EMULATOR} "${PROGRAM}" ${ARGN}
    WORKING_DIRECTORY "${WORK_DIR}"
    OUTPUT_QUIET
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  program_words(errors "${errors}")
  set(errors "${errors}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/my folder")

execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}" "/?"
  OUTPUT_VARIABLE output
  RESULT_VARIABLE status)
string(FIND "${output}" "Usage: zelnettest" at)
if(NOT status STREQUAL "0" OR NOT at EQUAL 0)
  message(FATAL_ERROR "/? gave ${status}:\n${output}")
endif()

# Wine quotes the argument for the program's command line; its C library
# hands the quote back at the end, as after "my folder\".
run_in_work_dir(-q write "my folder\"")
set(note "zelnettest: note: FOLDER ended in a quote, read as 'my folder' (a backslash before a closing quote keeps the quote)\n")
if(NOT status STREQUAL "0" OR NOT errors STREQUAL note)
  message(FATAL_ERROR "a trailing quote gave ${status}:\n${errors}")
endif()
if(NOT EXISTS "${WORK_DIR}/my folder/zeltest1.txt")
  message(FATAL_ERROR "the run did not write into 'my folder'")
endif()

# A folder with a blank that was not quoted: the message repeats the
# command with its options, the folder quoted as the C runtime reads it
# back (a backslash before the closing quote doubled).
run_in_work_dir(-q write my "folder\\")
set(suggestion "zelnettest: too many operands; a FOLDER with blanks must be quoted: zelnettest -q write \"my folder\\\\\"\nTry 'zelnettest --help' for more information.\n")
if(NOT status STREQUAL "2" OR NOT errors STREQUAL suggestion)
  message(FATAL_ERROR "an unquoted folder gave ${status}:\n${errors}")
endif()

execute_process(
  COMMAND ${EMULATOR} "${PROGRAM}" limit "my folder"
  COMMAND head -c 1
  WORKING_DIRECTORY "${WORK_DIR}"
  OUTPUT_QUIET
  ERROR_VARIABLE errors
  RESULTS_VARIABLE statuses)
program_words(errors "${errors}")
list(GET statuses 0 status)
if(NOT status STREQUAL "4" OR
   NOT errors STREQUAL "zelnettest: cannot write standard output: Broken pipe\n")
  message(FATAL_ERROR "a reader that went away gave ${status}: ${errors}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
