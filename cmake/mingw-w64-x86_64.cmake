# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers, run
# under Wine:
#   cmake -S . -B build/mingw \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZEL_BUILD_WINDOW=OFF
#
# The -posix compilers are used because only they give std::thread and the
# other C++11 threading parts that GoogleTest and the standard library
# expect; the -win32 ones lack them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(zel_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${zel_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zel_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${zel_mingw_triple}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${zel_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in, so that the programs need none of MinGW's DLLs
# (libstdc++, libgcc, winpthread) next to them, under Wine or on Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs, and test discovery, run through Wine.
find_program(ZEL_WINE_PROGRAM NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEL_WINE_PROGRAM})
