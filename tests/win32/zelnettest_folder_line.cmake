# The line that says where a test ran asks the folder itself, through a
# handle to it, never the volume's root: under Wine, Wine's own trace of its
# volume calls (WINEDEBUG=trace+volume) shows which were made. Looking up
# the root (GetVolumePathName) fails for a UNC name under Wine, and asking
# the root (GetVolumeInformation) opens the volume's device, which Wine
# reads where it may and otherwise reports as "Read access denied" on
# standard error. Both a folder on a drive letter and a share's root by
# UNC name (Wine serves \\server\share from dosdevices/unc) must name
# their file system.
#   cmake -DEMULATOR=wine -DPROGRAM=zelnettest.exe -DWORK_DIR=dir
#         -P zelnettest_folder_line.cmake
if(NOT EMULATOR OR NOT DEFINED ENV{WINEPREFIX})
  message(STATUS "not under Wine with a prefix of its own: nothing to trace")
  return()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/folder")

# The share: dosdevices/unc/<server>/<share>, a server name of this run's.
string(RANDOM LENGTH 8 ALPHABET abcdefghijklmnopqrstuvwxyz suffix)
set(server "zelfolder-${suffix}")
set(unc_root "$ENV{WINEPREFIX}/dosdevices/unc")
file(MAKE_DIRECTORY "${unc_root}/${server}/share")

# Wine's drive Z: is the root folder.
string(REPLACE "/" "\\" drive_folder "Z:${WORK_DIR}/folder")
set(failures "")
foreach(folder "${drive_folder}" "\\\\${server}\\share")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEDEBUG=trace+volume
            ${EMULATOR} "${PROGRAM}" -q write "${folder}"
    WORKING_DIRECTORY "${WORK_DIR}"
    OUTPUT_VARIABLE output
    ERROR_VARIABLE trace
    RESULT_VARIABLE status)
  string(REPLACE "\r\n" "\n" output "${output}")
  if(NOT status STREQUAL "0")
    string(APPEND failures "${folder}: exit status ${status}\n${output}\n")
  endif()
  if(NOT output MATCHES "\nSummary: folder on NTFS, [0-9]+ bytes free\n$")
    string(APPEND failures "${folder}: the folder line names no file system "
                           "and free space:\n${output}\n")
  endif()
  if(NOT trace MATCHES ":GetVolumeInformationByHandleW ")
    string(APPEND failures "${folder}: the folder was not asked by handle "
                           "(is the trace on?):\n${trace}\n")
  endif()
  foreach(root_call ":GetVolumePathName" ":GetVolumeInformationW "
                    "Read access denied for device")
    string(FIND "${trace}" "${root_call}" at)
    if(NOT at EQUAL -1)
      string(APPEND failures "${folder}: the volume's root was asked "
                             "(${root_call}):\n${trace}\n")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE "${unc_root}/${server}" "${WORK_DIR}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
