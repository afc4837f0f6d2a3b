# Writes the manual page from docs/mwp1.1.in, with the tables of the host's meanings and of the
# exit statuses converted from README.md (the rows after "**The host's meanings.**" and after
# "**Exit statuses.**"), so that each table has one source.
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

# The rows of the two-cell table after the paragraph that opens with `heading`, as .TP entries:
# the first cell in bold, the second as the text. `kind` names the table in errors.
function(mwp1_table heading kind out)
  string(FIND "${readme}" "${heading}" start)
  if(start LESS 0)
    message(FATAL_ERROR "${README}: no \"${heading}\" paragraph")
  endif()
  string(SUBSTRING "${readme}" ${start} -1 rest)
  string(FIND "${rest}" "\n|" first)
  string(SUBSTRING "${rest}" ${first} -1 rest)
  string(SUBSTRING "${rest}" 1 -1 rest)
  set(entries "")
  set(rows 0)
  set(heading_row TRUE)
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
    # "| first | second |"
    string(REGEX REPLACE "^\\| *" "" line "${line}")
    string(REGEX REPLACE " *\\| *$" "" line "${line}")
    string(FIND "${line}" " | " bar)
    if(bar LESS 0)
      message(FATAL_ERROR "${README}: a row of the ${kind} table without two cells: ${line}")
    endif()
    string(SUBSTRING "${line}" 0 ${bar} what)
    math(EXPR after "${bar} + 3")
    string(SUBSTRING "${line}" ${after} -1 meaning)
    if(heading_row OR what MATCHES "^-+$")
      set(heading_row FALSE)
      continue()  # the heading and the rule under it
    endif()
    string(REPLACE "`" "" what "${what}")
    mwp1_roff_text("${what}" what)
    mwp1_roff_text("${meaning}" meaning)
    string(APPEND entries ".TP\n.B ${what}\n${meaning}\n")
    math(EXPR rows "${rows} + 1")
  endwhile()
  if(rows EQUAL 0)
    message(FATAL_ERROR "${README}: the ${kind} table has no rows")
  endif()
  string(REGEX REPLACE "\n$" "" entries "${entries}")
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

mwp1_table("**The host's meanings.**" meanings MWP1_MEANINGS)
mwp1_table("**Exit statuses.**" "exit status" MWP1_EXIT_STATUSES)
configure_file("${INPUT}" "${OUTPUT}" @ONLY)
