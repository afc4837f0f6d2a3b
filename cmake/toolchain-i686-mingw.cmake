# 32-bit Windows DLLs and programs with Debian's mingw-w64 cross compiler (g++-mingw-w64-i686).
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake
#
# By default the win32-threads variant of the compiler: the filter uses no threads, and that
# runtime needs no winpthread DLL. The C++ runtime and libgcc are linked statically (top-level
# CMakeLists.txt), so the DLLs import only system DLLs and, for the filter, mwp1hostutil.dll.
# -DMWP1_MINGW_THREADS=posix selects the posix-threads variant, whose C++ runtime has the
# std::mutex that GoogleTest needs (the Windows build of the unit tests).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

if(NOT DEFINED MWP1_MINGW_THREADS)
  set(MWP1_MINGW_THREADS win32)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MWP1_MINGW_THREADS)
set(MWP1_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MWP1_MINGW_PREFIX}-gcc-${MWP1_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${MWP1_MINGW_PREFIX}-g++-${MWP1_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${MWP1_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${MWP1_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${MWP1_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
