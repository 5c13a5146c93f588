# Install.cmake: where `cmake --install` puts each part.  The programs find
# their parts by their own place, so an installed tree can be moved:
#
#   bin/                                 the programs
#   lib/workplace/                       the platform library, the shell of
#                                        the workplace program and the class
#                                        modules, private to the programs:
#                                        RUNPATH $ORIGIN/../lib/workplace,
#                                        and the module loader looks there
#   share/workplace/page/                the browser desktop's page (its
#                                        rule is beside the page's list)
#   share/man/man1/                      workplace.1, dravlen.1
#   share/bash-completion/completions/   workplace, dravlen
#   lib/systemd/user/                    workplace.service, naming the
#                                        program by its installed path
#
# The build tree keeps its own layout (bin/, lib/) and RUNPATH, so the
# checkout runs as it is.  One more program or private library is one more
# name in the lists below.
include_guard(GLOBAL)

set(WORKPLACE_PROGRAMS workplace dravlen)
set(WORKPLACE_PRIVATE_LIBRARIES platform workplace_shell kivro)
set(WORKPLACE_LIBRARY_DIR lib/workplace)
set(WORKPLACE_USER_UNIT_DIR lib/systemd/user CACHE STRING
    "Where the user service is installed, below the prefix: where systemd looks for the prefix's user units")

# Fixed by the programs, which find these directories beside their own.
set(WORKPLACE_PROGRAM_DIR bin)
set(WORKPLACE_MAN_DIR share/man/man1)
set(WORKPLACE_COMPLETION_DIR share/bash-completion/completions)

set_target_properties(${WORKPLACE_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/../${WORKPLACE_LIBRARY_DIR}")
# The class modules carry $ORIGIN already (ClassLibrary.cmake); the
# platform library needs none, the program's shell finds it beside itself.
set_target_properties(platform PROPERTIES INSTALL_RPATH "")
set_target_properties(workplace_shell PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${WORKPLACE_PROGRAMS} RUNTIME DESTINATION ${WORKPLACE_PROGRAM_DIR})
install(TARGETS ${WORKPLACE_PRIVATE_LIBRARIES}
  LIBRARY DESTINATION ${WORKPLACE_LIBRARY_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The manual pages: workplace's made from its help at each build of it.
set(man_dir ${CMAKE_BINARY_DIR}/share/man/man1)
add_custom_command(
  OUTPUT ${man_dir}/workplace.1
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:workplace>
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/docs/man/workplace.1.in
          -DOUTPUT=${man_dir}/workplace.1 -DVERSION=${PROJECT_VERSION}
          -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  DEPENDS workplace workplace_shell ${PROJECT_SOURCE_DIR}/docs/man/workplace.1.in ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  COMMENT "Manual page of workplace"
  VERBATIM)
add_custom_command(
  OUTPUT ${man_dir}/dravlen.1
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/man/dravlen.1 ${man_dir}/dravlen.1
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/dravlen.1
  VERBATIM)
set(man_pages ${man_dir}/workplace.1 ${man_dir}/dravlen.1)
# Installed compressed, as the system's own pages are, where gzip is at hand.
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  set(installed_pages)
  foreach(page ${man_pages})
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${GZIP_PROGRAM} -9nf -k ${page}
      DEPENDS ${page}
      VERBATIM)
    list(APPEND installed_pages ${page}.gz)
  endforeach()
else()
  set(installed_pages ${man_pages})
endif()
add_custom_target(workplace_man ALL DEPENDS ${man_pages} ${installed_pages})
install(FILES ${installed_pages} DESTINATION ${WORKPLACE_MAN_DIR})

# bash-completion loads a command's completion from a file of its name.
foreach(program ${WORKPLACE_PROGRAMS})
  install(FILES ${PROJECT_SOURCE_DIR}/dist/workplace.bash-completion
          DESTINATION ${WORKPLACE_COMPLETION_DIR} RENAME ${program})
endforeach()

# The user service names the program by the prefix of this install (which
# `cmake --install --prefix` may change): it is written as it is installed.
install(CODE "
  include(\"${PROJECT_SOURCE_DIR}/cmake/UserUnit.cmake\")
  workplace_user_unit(\"${PROJECT_SOURCE_DIR}/dist/workplace.service.in\"
                      \"${CMAKE_BINARY_DIR}/dist\"
                      \"\${CMAKE_INSTALL_PREFIX}/${WORKPLACE_PROGRAM_DIR}/workplace\"
                      \"\${CMAKE_INSTALL_PREFIX}/${WORKPLACE_USER_UNIT_DIR}\")
")
