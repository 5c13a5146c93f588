# Package.cmake: the Debian package (`cpack`, or the build's `package`
# target), made of what `cmake --install` installs, with the prefix /usr.
# Its dependencies are computed from the binaries by dpkg-shlibdeps, which
# is told of the private library directory, so that the platform library
# counts as the package's own; the files are stripped.
include_guard(GLOBAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME workplace)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop object shell with a password-lockable folder")
set(CPACK_PACKAGE_DESCRIPTION
    "The desktop object shell on its home, for people and scripts, with the
class library Kivro, whose folders ask for a password before any view of
them opens once they are locked, and dravlen, which lets one object class
take the place of another.  workplace serve shows the desktop in a web
browser on the loopback addresses; a user service runs it at login.")
set(WORKPLACE_PACKAGE_MAINTAINER "Workplace maintainers <workplace@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WORKPLACE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in the staging directory: the path is relative to it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ".${CPACK_PACKAGING_INSTALL_PREFIX}/${WORKPLACE_LIBRARY_DIR}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

include(CPack)
