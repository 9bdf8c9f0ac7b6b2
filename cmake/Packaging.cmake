# The Debian package: `cpack -G DEB` in the build folder makes quorvane_VERSION_ARCH.deb from
# the install rules (programs, side files, desktop entry, icons, AppStream data, manual pages,
# copyright and changelog). Its dependencies are worked out from the binaries by
# dpkg-shlibdeps. scripts/package-check.sh builds, checks, installs and removes it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR Tarnwick)
set(CPACK_PACKAGE_CONTACT "${QUORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remove duplicate rows from a table of an Access database")
set(CPACK_PACKAGE_DESCRIPTION
  "Quorvane removes duplicate rows from one table of a Microsoft Access
database (an .mdb or .accdb file): it writes, into the same file, a copy
of the table in which only the first row of every group of duplicates
survives. A wizard of four pages (quorvane) leads through the job; the
command-line tool quorvane-cli does it without windows, and also lists,
dumps, checks and creates databases. Access files are read and written
by Quorvane's own engine: no Microsoft component is needed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
