# ManPage.cmake: the manual page of the workplace program, made from its
# template and the program's own help, so that the page lists exactly the
# commands, synopses and summaries that `workplace help` does.
#
#   cmake -DPROGRAM=<workplace> -DTEMPLATE=<page.in> -DOUTPUT=<page>
#         -DVERSION=<version> -P ManPage.cmake
#
# The template's @COMMANDS@ becomes one tagged paragraph a command: the
# name in bold, the synopsis with its placeholders (capitals) in italics
# and the words to be typed as they are in bold, then the summary.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" help
  OUTPUT_VARIABLE help RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} help ended with ${status}: ${errors}")
endif()

# Semicolons and brackets would be taken for list syntax: they travel as
# control characters and come back at the end.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(REPLACE ";" "${semicolon}" help "${help}")
string(REPLACE "[" "${open}" help "${help}")
string(REPLACE "]" "${close}" help "${help}")
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

# A word to be typed starting with hyphens is an option: its hyphens are
# minus signs.
function(roff_options text out)
  string(REGEX REPLACE "(^|[ (${open}|])--([a-z])" "\\1\\\\-\\\\-\\2" text "${text}")
  string(REGEX REPLACE "(^|[ (${open}|])-([a-z])" "\\1\\\\-\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(roff_synopsis synopsis out)
  string(REGEX MATCHALL "[A-Z][A-Z0-9_]*|-*[a-z][a-z-]*|[^A-Za-z-]+|-" pieces "${synopsis}")
  set(text "")
  foreach(piece IN LISTS pieces)
    if(piece MATCHES "^[A-Z]")
      string(APPEND text "\\fI${piece}\\fR")
    elseif(piece MATCHES "^-*[a-z]")
      string(REPLACE "-" "\\-" piece "${piece}")
      string(APPEND text "\\fB${piece}\\fR")
    else()
      string(APPEND text "${piece}")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(commands "")
set(summary "")
set(in_table FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([a-z]+)( (.*))?$")
    set(name "${CMAKE_MATCH_1}")
    roff_synopsis("${CMAKE_MATCH_3}" synopsis)
    if(summary)
      string(APPEND commands "${summary}\n")
    endif()
    string(STRIP "\\fB${name}\\fR ${synopsis}" tag)
    string(APPEND commands ".TP\n${tag}\n")
    set(summary "")
    set(in_table TRUE)
  elseif(in_table AND line MATCHES "^      (.*)$")
    roff_options("${CMAKE_MATCH_1}" part)
    # A line that would start with a control character of roff is guarded.
    string(REGEX REPLACE "^([.'])" "\\\\&\\1" part "${part}")
    if(summary)
      string(APPEND summary " ${part}")
    else()
      string(APPEND summary "${part}")
    endif()
  elseif(in_table)
    break()
  endif()
endforeach()
if(NOT summary)
  message(FATAL_ERROR "${PROGRAM} help lists no command")
endif()
string(APPEND commands "${summary}")

string(REPLACE "${semicolon}" ";" commands "${commands}")
string(REPLACE "${open}" "[" commands "${commands}")
string(REPLACE "${close}" "]" commands "${commands}")
set(COMMANDS "${commands}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
