# SPDX-License-Identifier: GPL-3.0-or-later
# The packages CPack makes in the build folder:
#   cpack -G DEB                              the Debian package (section games)
#   cpack -G RPM                              the RPM package
#   cpack --config CPackSourceConfig.cmake    the source tarball dovavu-<version>.tar.gz
#                                             (also `make package_source`)
# Both binary packages install under /usr (the other archives and the source tarball are laid
# out from their top). What only one of them wants is done on its staged files by a script of
# its own. cpack_generators.cmake sets both for the generator in use.

# ---------------------------------------------------------------------------
# One description for both packages: the metainfo's, wrapped for a package manager's view,
# and a word on the simulator beside the game.

# dovavu_wrap(OUT TEXT FIRST REST): TEXT's words in lines of at most 72 columns, the first line
# starting with FIRST and each further one with REST.
function(dovavu_wrap out text first rest)
  string(STRIP "${text}" text)
  string(REGEX REPLACE "[ \t\r\n]+" ";" words "${text}")
  set(result "")
  set(line "")
  foreach(word IN LISTS words)
    if(line STREQUAL "")
      set(line "${first}${word}")
      continue()
    endif()
    string(LENGTH "${line} ${word}" length)
    if(length GREATER 72)
      string(APPEND result "${line}\n")
      set(line "${rest}${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out} "${result}${line}" PARENT_SCOPE)
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DOVAVU_METAINFO_SOURCE})
file(READ ${DOVAVU_METAINFO_SOURCE} metainfo)
# The component's own description, before the releases' ones.
string(FIND "${metainfo}" "<description>" start)
string(FIND "${metainfo}" "</description>" end)
if(start LESS 0 OR end LESS start)
  message(FATAL_ERROR "${DOVAVU_METAINFO_SOURCE} has no <description>")
endif()
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${metainfo}" ${start} ${length} metainfo)
# Words are wrapped as CMake lists, where ';' divides: it stands in as another character.
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" metainfo "${metainfo}")
string(REGEX MATCHALL "<(p|li)>[^<]*</(p|li)>" parts "${metainfo}")
set(DOVAVU_PACKAGE_DESCRIPTION "")
set(after_item FALSE)
foreach(part IN LISTS parts)
  string(REGEX REPLACE "^<(p|li)>(.*)</(p|li)>$" "\\2" text "${part}")
  foreach(entity "&lt;=<" "&gt;=>" "&quot;=\"" "&apos;='" "&amp;=&")
    string(REGEX REPLACE "^([^=]*)=(.*)$" "\\1" from "${entity}")
    string(REGEX REPLACE "^([^=]*)=(.*)$" "\\2" to "${entity}")
    string(REPLACE "${from}" "${to}" text "${text}")
  endforeach()
  if(part MATCHES "^<li>")
    # An item's lines start with a space, which Debian shows as written, not rewrapped.
    dovavu_wrap(text "${text}" " * " "   ")
    if(after_item)
      string(APPEND DOVAVU_PACKAGE_DESCRIPTION "\n")
    elseif(NOT DOVAVU_PACKAGE_DESCRIPTION STREQUAL "")
      string(APPEND DOVAVU_PACKAGE_DESCRIPTION "\n\n")
    endif()
    set(after_item TRUE)
  else()
    dovavu_wrap(text "${text}" "" "")
    if(NOT DOVAVU_PACKAGE_DESCRIPTION STREQUAL "")
      string(APPEND DOVAVU_PACKAGE_DESCRIPTION "\n\n")
    endif()
    set(after_item FALSE)
  endif()
  string(APPEND DOVAVU_PACKAGE_DESCRIPTION "${text}")
endforeach()
if(DOVAVU_PACKAGE_DESCRIPTION STREQUAL "")
  message(FATAL_ERROR "${DOVAVU_METAINFO_SOURCE}: the description has no <p> or <li> text")
endif()
dovavu_wrap(simulator "The package also holds dovavu-sim, which plays the game without windows \
from a script of input events and traces every frame: it replays a game exactly." "" "")
string(APPEND DOVAVU_PACKAGE_DESCRIPTION "\n\n${simulator}")
string(REPLACE "${semicolon}" ";" DOVAVU_PACKAGE_DESCRIPTION "${DOVAVU_PACKAGE_DESCRIPTION}")

# ---------------------------------------------------------------------------
# What both packages share.

set(CPACK_PACKAGE_NAME dovavu)
set(CPACK_PACKAGE_VENDOR "The Dovavu! developers")
set(CPACK_PACKAGE_CONTACT "${DOVAVU_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "${DOVAVU_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generators.cmake)
# Reproducible packages: every time stamp in them is the release's noon (UTC), unless the
# packager's own SOURCE_DATE_EPOCH says otherwise when CPack runs.
execute_process(COMMAND date -u -d "${DOVAVU_RELEASE_DATE} 12:00 UTC" +%s
                OUTPUT_VARIABLE CPACK_DOVAVU_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
# For the generator scripts: CPack hands on only variables named CPACK_*.
set(CPACK_DOVAVU_DEB_STAGING ${PROJECT_BINARY_DIR}/debian/package.cmake)
set(CPACK_DOVAVU_RPM_STAGING ${PROJECT_BINARY_DIR}/rpm/package.cmake)

# ---------------------------------------------------------------------------
# The Debian package: the programs in /usr/games, Debian's changelog and copyright file.

find_program(DOVAVU_GZIP gzip)
mark_as_advanced(DOVAVU_GZIP)
# The copyright file is the REUSE one, which already follows Debian's format, with the text of
# each licence. The artwork's is not among Debian's common licences, so it is written out in
# full, indented and with its empty lines written as " .", as the format wants.
set(dovavu_dep5 ${PROJECT_SOURCE_DIR}/.reuse/dep5)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dovavu_dep5})
file(READ ${dovavu_dep5} DOVAVU_DEP5)
string(STRIP "${DOVAVU_DEP5}" DOVAVU_DEP5)
file(STRINGS LICENSES/CC-BY-SA-4.0.txt cc_by_sa_lines)
set(DOVAVU_CC_BY_SA_TEXT "")
foreach(line IN LISTS cc_by_sa_lines)
  string(STRIP "${line}" stripped)
  if(stripped STREQUAL "")
    string(APPEND DOVAVU_CC_BY_SA_TEXT " .\n")
  else()
    string(APPEND DOVAVU_CC_BY_SA_TEXT " ${line}\n")
  endif()
endforeach()
string(STRIP "${DOVAVU_CC_BY_SA_TEXT}" DOVAVU_CC_BY_SA_TEXT)
string(PREPEND DOVAVU_CC_BY_SA_TEXT " ")
configure_file(data/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
execute_process(COMMAND date -u -R -d "${DOVAVU_RELEASE_DATE} 12:00 UTC"
                OUTPUT_VARIABLE DOVAVU_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(data/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
configure_file(data/debian/package.cmake.in ${CPACK_DOVAVU_DEB_STAGING} @ONLY)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DOVAVU_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The title window's story is set in Comic Neue; Qt finds no such dependency by itself. Nor is
# SDL 2 found: the game loads it at run time, for game controllers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-comic-neue)
if(DOVAVU_HAVE_SDL)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsdl2-2.0-0")
endif()
# Qt's Wayland platform, so that the game opens its windows natively on a Wayland desktop
# instead of through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# Whether the programs were built with Debian's flags, for the staging script's warning.
set(CPACK_DOVAVU_DPKG_BUILDFLAGS ${DOVAVU_DPKG_BUILDFLAGS})

# ---------------------------------------------------------------------------
# The RPM package: the programs in /usr/bin, the licence texts in /usr/share/licenses/dovavu.

configure_file(data/rpm/package.cmake.in ${CPACK_DOVAVU_RPM_STAGING} @ONLY)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)  # name-version-release.arch.rpm
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE "GPL-3.0-or-later AND CC-BY-SA-4.0 AND CC0-1.0")
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Games")
set(CPACK_RPM_PACKAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${DOVAVU_PACKAGE_DESCRIPTION}")
# Installed where the distribution puts its packages, not wherever the installer says.
set(CPACK_PACKAGE_RELOCATABLE OFF)
# The story's font, by the name the RPM distributions' font packages provide it under; and the
# owners of the shared folders the package puts files in but does not own: hicolor-icon-theme
# the icon folders, filesystem (always installed, but said) the manual's man6 and the others.
set(CPACK_RPM_PACKAGE_REQUIRES "font(comicneue), hicolor-icon-theme, filesystem")
# SDL 2's library, by the name rpmbuild would give it had the game linked it.
if(DOVAVU_HAVE_SDL)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    string(APPEND CPACK_RPM_PACKAGE_REQUIRES ", libSDL2-2.0.so.0()(64bit)")
  else()
    string(APPEND CPACK_RPM_PACKAGE_REQUIRES ", libSDL2-2.0.so.0")
  endif()
endif()
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${DOVAVU_MAINTAINER}")
# Folders the distribution's own packages own: the package only puts files in them.
set(usr_share /usr/${CMAKE_INSTALL_DATADIR})
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/games ${usr_share}/applications ${usr_share}/metainfo ${usr_share}/licenses
    ${usr_share}/icons ${usr_share}/icons/hicolor /usr/${CMAKE_INSTALL_MANDIR}
    /usr/${CMAKE_INSTALL_MANDIR}/man6)
foreach(size IN LISTS DOVAVU_ICON_SIZES ITEMS scalable)
  if(NOT size STREQUAL "scalable")
    set(size ${size}x${size})
  endif()
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION ${usr_share}/icons/hicolor/${size}
       ${usr_share}/icons/hicolor/${size}/apps)
endforeach()
file(GLOB licence_texts RELATIVE ${PROJECT_SOURCE_DIR}/LICENSES
     ${PROJECT_SOURCE_DIR}/LICENSES/*.txt)
set(CPACK_DOVAVU_LICENCE_TEXTS "")
foreach(text IN LISTS licence_texts)
  list(APPEND CPACK_DOVAVU_LICENCE_TEXTS ${PROJECT_SOURCE_DIR}/LICENSES/${text})
  list(APPEND CPACK_RPM_USER_FILELIST "%license ${usr_share}/licenses/dovavu/${text}")
endforeach()

# ---------------------------------------------------------------------------
# The source tarball: what the repository holds, none of what building or editing leaves in
# the source folder (the patterns of .gitignore and more).

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME dovavu-${PROJECT_VERSION})
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" source_dir "${PROJECT_SOURCE_DIR}")
set(ignore
    "^${source_dir}/\\.git(/|$)"
    "^${source_dir}/build[^/]*(/|$)"
    "^${source_dir}/\\.cache(/|$)"
    "/compile_commands\\.json$"
    "/CMakeLists\\.txt\\.user$"
    "\\.(user|swp|orig|rej|pyc)$"
    "~$"
    "/\\.#"
    "/#[^/]*#$")
# A build folder of another name inside the source folder.
file(RELATIVE_PATH build_in_source ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
if(NOT build_in_source MATCHES "^\\.\\./" AND NOT IS_ABSOLUTE "${build_in_source}"
   AND NOT build_in_source STREQUAL "")
  string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" build_dir "${PROJECT_BINARY_DIR}")
  list(APPEND ignore "^${build_dir}(/|$)")
endif()
# CPack writes the patterns into CPackSourceConfig.cmake as they are, and reads them back as
# quoted CMake strings: each backslash must come doubled to stay one.
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${ignore}")

include(CPack)
