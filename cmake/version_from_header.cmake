# Reads the project's version from the public header, where hosts read it too: the package, the
# library file names and `mwp1 --version` then cannot disagree with what a host compiles against.
# Sets MWP1_HEADER_VERSION ("MAJOR.MINOR.PATCH"); stops the configuration when the header's two
# macros are missing or disagree (MWP1_FILTER_VERSION_NUMBER is MAJOR * 10000 + MINOR * 100 +
# PATCH, with minor and patch below 100).
set(mwp1_header ${CMAKE_CURRENT_LIST_DIR}/../include/mwp1/filter_abi.h)
file(STRINGS ${mwp1_header} mwp1_version_lines REGEX "^#define MWP1_FILTER_VERSION(_NUMBER)? ")
set(mwp1_version_error "include/mwp1/filter_abi.h: MWP1_FILTER_VERSION must be \"MAJOR.MINOR.PATCH\" \
(minor and patch below 100) and MWP1_FILTER_VERSION_NUMBER MAJOR * 10000 + MINOR * 100 + PATCH; \
found: ${mwp1_version_lines}")
if(NOT mwp1_version_lines MATCHES "MWP1_FILTER_VERSION \"([0-9]+)\\.([0-9]?[0-9])\\.([0-9]?[0-9])\"")
  message(FATAL_ERROR "${mwp1_version_error}")
endif()
set(MWP1_HEADER_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
math(EXPR mwp1_version_number "${CMAKE_MATCH_1} * 10000 + ${CMAKE_MATCH_2} * 100 + ${CMAKE_MATCH_3}")
if(NOT mwp1_version_lines MATCHES "MWP1_FILTER_VERSION_NUMBER ([0-9]+)"
   OR NOT CMAKE_MATCH_1 EQUAL mwp1_version_number)
  message(FATAL_ERROR "${mwp1_version_error}")
endif()
