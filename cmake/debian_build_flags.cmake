# Debian's compiler and linker flags for release builds, as dpkg-buildflags
# gives them with every hardening feature on: -O2, the stack protector,
# fortified C library calls (-D_FORTIFY_SOURCE=2, which needs the
# optimisation), and full RELRO with immediate binding (-z relro -z now).
# Included by the root CMakeLists.txt when ZEL_DEBIAN_BUILD_FLAGS is on, as
# in the package build (preset "deb").
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

# The flags of one kind (CPPFLAGS, CXXFLAGS, LDFLAGS); dpkg-buildflags maps
# the working folder to "." in the debug information, so it runs in the
# source folder.
function(zel_debian_build_flags variable kind)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} "${flags}" PARENT_SCOPE)
endfunction()

zel_debian_build_flags(zel_cppflags CPPFLAGS)
zel_debian_build_flags(zel_cxxflags CXXFLAGS)
zel_debian_build_flags(zel_ldflags LDFLAGS)
# The package's build type, RelWithDebInfo, adds -O2 -g of its own, which
# agree with these.
string(APPEND CMAKE_CXX_FLAGS " ${zel_cppflags} ${zel_cxxflags}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${zel_ldflags}")
