# Writes the manual page from docs/mwp1.1.in, with the table of the host's meanings converted
# from README.md (the rows after "**The host's meanings.**"), so that the table has one source.
#   cmake -DREADME=... -DINPUT=... -DOUTPUT=... -DPROJECT_VERSION=... -DMWP1_LIBDIR_FROM_BINDIR=...
#         -DCMAKE_INSTALL_INCLUDEDIR=... -DCMAKE_INSTALL_LIBDIR=... -P man_page.cmake
# The README is read as one string and walked line by line with string(FIND), never as a CMake
# list: its lines hold ";" and "[", which lists would split or join.
cmake_minimum_required(VERSION 3.20)

# Markdown cell text to roff: backslashes escaped, `code` in bold, no line starting with a dot.
function(mwp1_roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "`([^`]*)`" "\\\\fB\\1\\\\fR" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${README}" readme)
string(FIND "${readme}" "**The host's meanings.**" start)
if(start LESS 0)
  message(FATAL_ERROR "${README}: no \"**The host's meanings.**\" paragraph")
endif()
string(SUBSTRING "${readme}" ${start} -1 rest)
string(FIND "${rest}" "\n|" first)
string(SUBSTRING "${rest}" ${first} -1 rest)
string(SUBSTRING "${rest}" 1 -1 rest)

set(meanings "")
set(rows 0)
while(rest MATCHES "^\\|")
  string(FIND "${rest}" "\n" end)
  if(end LESS 0)
    set(line "${rest}")
    set(rest "")
  else()
    string(SUBSTRING "${rest}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${rest}" ${next} -1 rest)
  endif()
  # "| what | value: meaning |"
  string(REGEX REPLACE "^\\| *" "" line "${line}")
  string(REGEX REPLACE " *\\| *$" "" line "${line}")
  string(FIND "${line}" " | " bar)
  if(bar LESS 0)
    message(FATAL_ERROR "${README}: a row of the meanings table without two cells: ${line}")
  endif()
  string(SUBSTRING "${line}" 0 ${bar} what)
  math(EXPR after "${bar} + 3")
  string(SUBSTRING "${line}" ${after} -1 meaning)
  if(what STREQUAL "what" OR what MATCHES "^-+$")
    continue()  # the heading and the rule under it
  endif()
  string(REPLACE "`" "" what "${what}")
  mwp1_roff_text("${what}" what)
  mwp1_roff_text("${meaning}" meaning)
  string(APPEND meanings ".TP\n.B ${what}\n${meaning}\n")
  math(EXPR rows "${rows} + 1")
endwhile()
if(rows EQUAL 0)
  message(FATAL_ERROR "${README}: the meanings table has no rows")
endif()
string(REGEX REPLACE "\n$" "" MWP1_MEANINGS "${meanings}")
configure_file("${INPUT}" "${OUTPUT}" @ONLY)
