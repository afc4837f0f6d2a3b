# What `cmake --install` puts where (GNUInstallDirs), and the .deb that `cpack -G DEB` makes of
# it:
#   bin/mwp1                                  the reference host (RUNPATH $ORIGIN/../lib)
#   lib/libmwp1filter.so.1[.0.0], .so         the filter and its development link
#   lib/libmwp1hostutil.so.1[.0.0], .so       the host utility library stand-in
#   include/mwp1/filter_abi.h, hostutil.h     the host-facing headers
#   lib/pkgconfig/mwp1filter.pc               pkg-config --cflags --libs mwp1filter
#   lib/cmake/mwp1/                           find_package(mwp1 CONFIG): mwp1::filter, ::hostutil,
#                                             ::headers
#   share/man/man1/mwp1.1                     the manual page
#   share/bash-completion/completions/mwp1    bash completion
#   share/doc/mwp1/README.md
# Every path inside the tree is relative (RUNPATH, the .pc file, the CMake package), so the
# tree can be moved.
set(MWP1_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/mwp1)

# The headers alone, for a host that loads the filter at run time (dlopen) and links neither.
add_library(mwp1headers INTERFACE)
target_include_directories(mwp1headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(mwp1filter PROPERTIES EXPORT_NAME filter)
set_target_properties(mwp1hostutil PROPERTIES EXPORT_NAME hostutil)
set_target_properties(mwp1headers PROPERTIES EXPORT_NAME headers)
install(TARGETS mwp1filter mwp1hostutil mwp1headers EXPORT mwp1Targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/mwp1/filter_abi.h include/mwp1/hostutil.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mwp1)

# ---- pkg-config: the prefix is found from the .pc file's own folder ----
file(RELATIVE_PATH mwp1_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" mwp1_pc_to_prefix "${mwp1_pc_to_prefix}")
configure_file(cmake/package/mwp1filter.pc.in mwp1filter.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mwp1filter.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- CMake package ----
include(CMakePackageConfigHelpers)
install(EXPORT mwp1Targets NAMESPACE mwp1:: DESTINATION ${MWP1_CMAKE_PACKAGE_DIR})
configure_package_config_file(cmake/package/mwp1Config.cmake.in mwp1Config.cmake
  INSTALL_DESTINATION ${MWP1_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(mwp1ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mwp1Config.cmake ${PROJECT_BINARY_DIR}/mwp1ConfigVersion.cmake
  DESTINATION ${MWP1_CMAKE_PACKAGE_DIR})

# ---- The command, its manual page and completion, the documentation ----
if(TARGET mwp1)
  install(TARGETS mwp1 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/docs/mwp1.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES docs/mwp1.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME mwp1)
endif()
# The project states no licence (README.md); there is no licence file to install beside it.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- cpack -G DEB: one package with all of the above, under /usr ----
set(CPACK_PACKAGE_NAME mwp1)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Mac WordPerfect 1.0 import filter and the mwp1 command (text, HTML, RTF, ODT, call trace)")
set(CPACK_PACKAGE_CONTACT "mwp1 developers" CACHE STRING "The .deb's Maintainer field")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# Depends: from the libraries the binaries need (dpkg-shlibdeps, in dpkg-dev), so that a new
# library dependency cannot be forgotten; without dpkg-dev, Debian 12's names by hand. A
# sanitizer build needs the compiler's runtime, which has no dependency information.
find_program(MWP1_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(MWP1_DPKG_SHLIBDEPS)
if(MWP1_DPKG_SHLIBDEPS AND NOT MWP1_SANITIZE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), libssl3 (>= 3.0.0)")
  if(MWP1_ZIP_LIBRARY)
    # mwp1 odt writes its packages with libzip.
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libzip4 (>= 1.7)")
  endif()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT WIN32)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)  # the -m32 build on an amd64 machine
endif()
include(CPack)
