# Cross-compiles tavrik.exe for 64-bit Windows with MinGW-w64 (Debian package
# g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tavrik_mingw_prefix x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${tavrik_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${tavrik_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${tavrik_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Links libstdc++, libgcc and winpthread into the executable, so it needs no DLL beyond
# the ones every Windows system has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# There is no GoogleTest for this target; the tests run on the build machine against the
# executable under Wine.
set(TAVRIK_BUILD_TESTS OFF CACHE BOOL "Build the unit tests")
