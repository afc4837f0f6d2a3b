# What `cmake --install` puts where (GNUInstallDirs), and the .deb that `cpack -G DEB` makes of
# it (LIBDIR is lib/<multiarch>, e.g. lib/x86_64-linux-gnu, on Debian, else lib):
#   bin/mwp1                                  the reference host (RUNPATH $ORIGIN/../LIBDIR)
#   bin/mwp1-batch-parallel                   a batch spread over machines (scripts/)
#   LIBDIR/libmwp1filter.so.1[.0.0], .so      the filter and its development link
#   LIBDIR/libmwp1hostutil.so.1[.0.0], .so    the host utility library stand-in
#   LIBDIR/libmwp1.so.1[.0.0], .so            the conversion library (include/mwp1/mwp1.h)
#   include/mwp1/filter_abi.h, hostutil.h     the host-facing headers
#   LIBDIR/pkgconfig/mwp1filter.pc            pkg-config --cflags --libs mwp1filter
#   LIBDIR/pkgconfig/mwp1.pc                  pkg-config --cflags --libs mwp1 (the library)
#   LIBDIR/cmake/mwp1/                        find_package(mwp1 CONFIG): mwp1::filter, ::hostutil,
#                                             ::headers
#   share/man/man1/mwp1.1.gz, mwp1-batch-parallel.1.gz   the manual pages
#   share/bash-completion/completions/mwp1    bash completion
#   share/doc/mwp1/README.md, copyright, changelog.gz
# and, in the python3-mwp1 package only (cpack's component python3):
#   lib/python3/dist-packages/mwp1/           the Python module (python/)
#   share/doc/python3-mwp1/README.md, copyright, changelog.gz
# Every path inside the tree is relative (RUNPATH, the .pc file, the CMake package), so the
# tree can be moved.
set(MWP1_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/mwp1)
# Everything below belongs to the mwp1 package but the Python module (component python3).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME mwp1)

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
# The conversion library (library/): libmwp1.so.1, include/mwp1/mwp1.h, mwp1.pc, mwp1::mwp1.
if(TARGET mwp1lib)
  install(TARGETS mwp1lib EXPORT mwp1Targets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES include/mwp1/mwp1.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mwp1)
endif()

# ---- pkg-config: the prefix is found from the .pc file's own folder ----
file(RELATIVE_PATH mwp1_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" mwp1_pc_to_prefix "${mwp1_pc_to_prefix}")
configure_file(cmake/package/mwp1filter.pc.in mwp1filter.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mwp1filter.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(TARGET mwp1lib)
  configure_file(cmake/package/mwp1.pc.in mwp1.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/mwp1.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

# ---- CMake package ----
include(CMakePackageConfigHelpers)
install(EXPORT mwp1Targets NAMESPACE mwp1:: DESTINATION ${MWP1_CMAKE_PACKAGE_DIR})
configure_package_config_file(cmake/package/mwp1Config.cmake.in mwp1Config.cmake
  INSTALL_DESTINATION ${MWP1_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(mwp1ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mwp1Config.cmake ${PROJECT_BINARY_DIR}/mwp1ConfigVersion.cmake
  DESTINATION ${MWP1_CMAKE_PACKAGE_DIR})

# ---- Compressed documentation ----
# Manual pages and the changelog go compressed, as Debian has them: gzip -9 -n, no name or time
# in the header, so that the bytes depend on the contents alone. Without gzip they go as they are.
find_program(MWP1_GZIP gzip)
mark_as_advanced(MWP1_GZIP)
set(mwp1_compressed "")
# Sets `out` to the file to install for `source`: NAME.gz in the build's package/ folder, made
# at build time by mwp1_compressed_docs below, or `source` itself without gzip.
function(mwp1_compressed_doc source out)
  if(NOT MWP1_GZIP)
    set(${out} ${source} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(name ${source} NAME)
  set(copy ${PROJECT_BINARY_DIR}/package/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${MWP1_GZIP} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  set(mwp1_compressed ${mwp1_compressed} ${copy}.gz PARENT_SCOPE)
  set(${out} ${copy}.gz PARENT_SCOPE)
endfunction()

# ---- The command, its manual pages and completion, the documentation ----
if(TARGET mwp1)
  install(TARGETS mwp1 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  mwp1_compressed_doc(${PROJECT_BINARY_DIR}/docs/mwp1.1 mwp1_man_page_file)
  install(FILES ${mwp1_man_page_file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES docs/mwp1.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME mwp1)
  if(NOT WIN32)
    # The manual's example of a batch over several machines runs what the package installs.
    install(PROGRAMS scripts/batch-parallel.sh DESTINATION ${CMAKE_INSTALL_BINDIR}
      RENAME mwp1-batch-parallel)
    configure_file(docs/mwp1-batch-parallel.1.in docs/mwp1-batch-parallel.1 @ONLY)
    mwp1_compressed_doc(${PROJECT_BINARY_DIR}/docs/mwp1-batch-parallel.1 mwp1_parallel_page_file)
    install(FILES ${mwp1_parallel_page_file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The page that converts in the browser (scripts/build-web.sh builds it; emscripten is not
# needed otherwise): share/mwp1/web/index.html, installed when it exists at install time (so a
# page built after the build was configured is installed and packaged too).
set(MWP1_WEB_PAGE ${PROJECT_SOURCE_DIR}/build-web/dist/index.html CACHE FILEPATH
  "The browser page to install as share/mwp1/web/index.html, if it exists")
install(FILES ${MWP1_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/mwp1/web OPTIONAL)

# The licence, as Debian's machine-readable copyright file, written from LICENSE (its one
# source): the holders from its Copyright line, the text from "Permission" on, each line
# indented by a space and an empty line as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ LICENSE mwp1_license)
if(NOT mwp1_license MATCHES "Copyright \\(c\\) ([^\n]+)")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) YEAR HOLDERS\" line")
endif()
set(mwp1_copyright_holders "${CMAKE_MATCH_1}")
string(FIND "${mwp1_license}" "Permission is hereby granted" mwp1_license_start)
if(mwp1_license_start LESS 0)
  message(FATAL_ERROR "LICENSE: no licence text (\"Permission is hereby granted ...\")")
endif()
string(SUBSTRING "${mwp1_license}" ${mwp1_license_start} -1 mwp1_license)
string(STRIP "${mwp1_license}" mwp1_license)
string(REPLACE "\n\n" "\n.\n" mwp1_license "${mwp1_license}")
string(REPLACE "\n" "\n " mwp1_license "${mwp1_license}")
set(MWP1_PACKAGE_MAINTAINER "mwp1 developers <maintainers@mwp1.invalid>" CACHE STRING
  "The .deb's Maintainer field and the copyright file's contact: a name and an address")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: mwp1
Upstream-Contact: ${MWP1_PACKAGE_MAINTAINER}

Files: *
Copyright: ${mwp1_copyright_holders}
License: Expat
 ${mwp1_license}
")
install(FILES ${PROJECT_BINARY_DIR}/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
mwp1_compressed_doc(${PROJECT_SOURCE_DIR}/cmake/package/changelog mwp1_changelog_file)
install(FILES ${mwp1_changelog_file} DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(mwp1_compressed)
  add_custom_target(mwp1_compressed_docs ALL DEPENDS ${mwp1_compressed})
  if(TARGET mwp1_man_page)
    add_dependencies(mwp1_compressed_docs mwp1_man_page)
  endif()
endif()

# ---- The Python module, for the python3-mwp1 package alone ----
# Debian's place for a package's pure Python modules. Not part of a plain `cmake --install`
# (under /usr/local, Python does not look there; `python3 -m pip install ./python` installs it
# anywhere): only the package's component install puts it in.
set(mwp1_python_packaged FALSE)
if(TARGET mwp1lib AND NOT WIN32)
  set(mwp1_python_packaged TRUE)
  install(FILES python/mwp1/__init__.py DESTINATION lib/python3/dist-packages/mwp1
    COMPONENT python3 EXCLUDE_FROM_ALL)
  install(FILES python/README.md ${PROJECT_BINARY_DIR}/package/copyright ${mwp1_changelog_file}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-mwp1 COMPONENT python3 EXCLUDE_FROM_ALL)
endif()

# ---- cpack -G DEB: the mwp1 package with all of the above, under /usr, and python3-mwp1 ----
set(CPACK_PACKAGE_NAME mwp1)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL mwp1)
set(CPACK_DEBIAN_MWP1_PACKAGE_NAME mwp1)
# Each package's Description is its own summary line and text (no summary common to both).
set(CPACK_DEBIAN_MWP1_DESCRIPTION
  "Mac WordPerfect 1.0 import filter and converter to text, HTML, RTF and ODT
Reads documents of the Macintosh word processor's first format, as saved by
the program itself or in a MacBinary, BinHex 4.0 or AppleSingle wrapper, and
password-locked ones.

The package holds the import filter (libmwp1filter.so.1), which a document
conversion host loads at run time, with its host utility library, headers,
pkg-config and CMake package files; and the reference host, the mwp1 command,
which converts documents to UTF-8 text, HTML pages, RTF and OpenDocument text,
traces every call of the filter, judges whether files are such documents,
recovers the passwords of locked ones, and converts whole folders with a JSON
Lines report. mwp1-batch-parallel spreads a batch over several machines with
GNU parallel.")
if(mwp1_python_packaged)
  list(APPEND CPACK_COMPONENTS_ALL python3)
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_NAME python3-mwp1)
  set(CPACK_DEBIAN_PYTHON3_DESCRIPTION
    "Python module for reading Mac WordPerfect 1.0 documents
The mwp1 module identifies documents of the Macintosh word processor's first
format and converts them to UTF-8 text, HTML, RTF, OpenDocument text or a
trace, from a path or from bytes in memory, to bytes or to a file. It calls
the conversion library of the mwp1 package, libmwp1.so.1, through ctypes.")
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_SOURCE mwp1)
  # The library it loads is this version's (the module's and the library's entries go together).
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_DEPENDS "python3:any, mwp1 (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_RECOMMENDS "")
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_SUGGESTS "")
  set(CPACK_DEBIAN_PYTHON3_PACKAGE_SHLIBDEPS OFF)
endif()
set(CPACK_PACKAGE_CONTACT "${MWP1_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_MWP1_PACKAGE_SECTION text)
set(CPACK_DEBIAN_MWP1_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_MWP1_PACKAGE_SUGGESTS parallel)  # for mwp1-batch-parallel
# The control files beside the generated ones: shlibs, so that a host built against the
# libraries depends on this package at this version or later (the soname changes with the
# ABI); and the ldconfig trigger. CPack would also write a postinst and a postrm that call
# ldconfig, which the trigger replaces: it writes none when the list names files of those
# names, and these two do not exist (cpack warns that it adds no such files).
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package/shlibs CONTENT
"libmwp1filter ${MWP1_ABI_VERSION} mwp1 (>= ${PROJECT_VERSION})
libmwp1hostutil ${MWP1_ABI_VERSION} mwp1 (>= ${PROJECT_VERSION})
libmwp1 ${MWP1_ABI_VERSION} mwp1 (>= ${PROJECT_VERSION})
")
set(CPACK_DEBIAN_MWP1_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/package/shlibs ${PROJECT_SOURCE_DIR}/cmake/package/triggers
  ${PROJECT_BINARY_DIR}/package/no-scripts/postinst ${PROJECT_BINARY_DIR}/package/no-scripts/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends: from the libraries the binaries need (dpkg-shlibdeps, in dpkg-dev), so that a new
# library dependency cannot be forgotten; without dpkg-dev, Debian 12's names by hand. A
# sanitizer build needs the compiler's runtime, which has no dependency information.
find_program(MWP1_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(MWP1_DPKG_SHLIBDEPS)
if(MWP1_DPKG_SHLIBDEPS AND NOT MWP1_SANITIZE)
  set(CPACK_DEBIAN_MWP1_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_MWP1_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), libssl3 (>= 3.0.0)")
  if(MWP1_ZIP_LIBRARY)
    # mwp1 odt writes its packages with libzip.
    string(APPEND CPACK_DEBIAN_MWP1_PACKAGE_DEPENDS ", libzip4 (>= 1.7)")
  endif()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT WIN32)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)  # the -m32 build on an amd64 machine
endif()
include(CPack)
