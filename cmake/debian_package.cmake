# The Debian package, made by scripts/package-debian: CPack's DEB generator over the install
# rules. Its Depends line is derived by dpkg-shlibdeps from the libraries the programs link, so
# it is never written by hand.

if(NOT UNIX OR APPLE)
    return()
endif()

set(PORTEVAL_PACKAGE_MAINTAINER
    "The porteval and corvenna developers <porteval@users.noreply.invalid>"
    CACHE STRING "Maintainer field of the Debian package: a name and a mail address")

# Debian's own files in /usr/share/doc/porteval, in the "debian" install component that only the
# package installs: the licence as a copyright file in Debian's machine-readable format, and a
# changelog with one entry for this version.
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${licence}")
set(copyright_holder "${CMAKE_MATCH_1}")
# The licence text below its heading and copyright line, each line indented by one blank, empty
# lines as " .".
string(REGEX REPLACE "^MIT License\n+Copyright [^\n]*\n+" "" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(WRITE ${debian_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: porteval

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${licence}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# The changelog's date in the form Debian wants ("Sun, 13 Dec 2026 12:00:00 +0000"); the day of
# the week by Zeller's congruence, as CMake has no calendar of its own.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" date_ok "${PORTEVAL_RELEASE_DATE}")
if(NOT date_ok)
    message(FATAL_ERROR "PORTEVAL_RELEASE_DATE must read YYYY-MM-DD, not ${PORTEVAL_RELEASE_DATE}")
endif()
math(EXPR year "${CMAKE_MATCH_1}")
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
set(zeller_year ${year})
set(zeller_month ${month})
if(month LESS 3)
    math(EXPR zeller_year "${year} - 1")
    math(EXPR zeller_month "${month} + 12")
endif()
math(EXPR weekday "(${day} + (13 * (${zeller_month} + 1)) / 5 + ${zeller_year} \
    + ${zeller_year} / 4 - ${zeller_year} / 100 + ${zeller_year} / 400) % 7")
set(weekday_names "Sat;Sun;Mon;Tue;Wed;Thu;Fri")
list(GET weekday_names ${weekday} weekday_name)
math(EXPR month_index "${month} - 1")
set(month_names "Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec")
list(GET month_names ${month_index} month_name)
set(changelog_date "${weekday_name}, ${day} ${month_name} ${year} 12:00:00 +0000")
file(WRITE ${debian_dir}/changelog
"porteval (${PROJECT_VERSION}) unstable; urgency=medium

  * Version ${PROJECT_VERSION}: see README.md for what the programs do.

 -- ${PORTEVAL_PACKAGE_MAINTAINER}  ${changelog_date}
")

find_program(PORTEVAL_GZIP gzip)
add_custom_command(OUTPUT ${debian_dir}/changelog.gz
    COMMAND ${PORTEVAL_GZIP} -9 -n -k -f ${debian_dir}/changelog
    DEPENDS ${debian_dir}/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${debian_dir}/changelog.gz)
install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

# One package, porteval_VERSION_ARCH.deb, from the programs' component and Debian's files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME porteval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME porteval)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PORTEVAL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The launcher opens projects and games through Wine; everything else works without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS wine)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"RPG Maker 2000/2003 resource converter and RPG Maker XP launcher
porteval converts the pictures of an RPG Maker 2000 or 2003 project into
RPG Maker XP resources: every picture doubled, by pixel repetition or by
the Super2xSaI filter, with its background colour made transparent;
character sets cut into one file per character with the XP frame layout,
chip sets into sixteen autotiles and one tileset.
.
The package holds the converter window (porteval), the same conversion
for a terminal (porteval-cli), the Super2xSaI tool (2xsai), and corvenna,
which lists the RPG Maker XP projects of a Wine prefix and opens one in
the editor or starts its game.")
include(CPack)
