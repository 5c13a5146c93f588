# UserUnit.cmake: workplace_user_unit(), run at install time, writes the
# user service from its template with the installed program's path and
# installs it.
#
#   workplace_user_unit(<template> <work-dir> <program> <destination>)
#
# The path is quoted for systemd: a quote or backslash is escaped, "%"
# (a specifier) and "$" (a variable) are doubled.  The unit is written in a
# directory of its own for each destination, so that installs to
# different places at once do not write the same file.
include_guard(GLOBAL)

function(workplace_user_unit template work program destination)
  if(program MATCHES "[\n\r]")
    message(FATAL_ERROR "The install prefix holds a line break: no unit can name ${program}")
  endif()
  string(REPLACE "\\" "\\\\" quoted "${program}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  string(REPLACE "$" "$$" quoted "${quoted}")
  set(WORKPLACE_PROGRAM "\"${quoted}\"")
  string(MD5 key "$ENV{DESTDIR}${destination}")
  set(unit "${work}/${key}/workplace.service")
  configure_file("${template}" "${unit}" @ONLY)
  file(INSTALL "${unit}" DESTINATION "${destination}"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
