# 32-bit x86 Linux with the system compiler in -m32 mode (Debian: g++-multilib).
#
#   cmake -S . -B build-x86 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-linux.cmake
#
# The binaries run on the x86-64 build machine itself, so tests run as they do natively.
# Debian ships GoogleTest's libraries for amd64 only; this build compiles GoogleTest from
# /usr/src/googletest (MWP1_GTEST_FROM_SOURCE, on by default when pointers are 4 bytes).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Multiarch library directory for find_library and friends.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# pkg-config (which FindOpenSSL asks first) must see the i386 libraries, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
