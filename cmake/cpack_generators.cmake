# SPDX-License-Identifier: GPL-3.0-or-later
# Read by CPack for each generator it runs (CPACK_GENERATOR is the one in use): the Debian and
# RPM packages install under /usr and have a staging script each; anything else, the source
# tarball too, is packed as the files are laid out. SOURCE_DATE_EPOCH, the packager's or the
# release date's, gives the time stamps of the Debian package (and rpmbuild reads it too).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_DOVAVU_SOURCE_DATE_EPOCH}")
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PRE_BUILD_SCRIPTS "${CPACK_DOVAVU_DEB_STAGING}")
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PRE_BUILD_SCRIPTS "${CPACK_DOVAVU_RPM_STAGING}")
endif()
