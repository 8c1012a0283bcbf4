# What an install holds besides the program: the manual page, the shell
# completion, the AppStream metainfo, the icons in the sizes desktops ask
# for, the Debian package's copyright and changelog; and the Debian package
# itself (cpack in the build tree, or ./run package).
#
# The manual page and the PNG icons are generated with scdoc and rsvg-convert
# (Debian's scdoc and librsvg2-bin). Without them the build goes on and the
# install lacks them; scripts/check-package.sh refuses such a package. That is
# only said, not warned of: the first ./run builds the program alone and has
# neither tool.

include(GNUInstallDirs)

set(POSTVANE_HOMEPAGE "https://postvane.example/" CACHE STRING "The project's home page")
set(POSTVANE_PACKAGE_MAINTAINER "The Postvane developers <developers@postvane.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(postvane_generated ${CMAKE_BINARY_DIR}/data)
file(MAKE_DIRECTORY ${postvane_generated})

find_program(POSTVANE_SCDOC scdoc)
find_program(POSTVANE_RSVG_CONVERT rsvg-convert)
find_program(POSTVANE_GZIP gzip REQUIRED)

# Dates in the generated files are the release's (the date of the newest
# entry of data/debian/changelog), not the clock's, so that two builds of one
# version give the same files. Change them with the version.
set(POSTVANE_RELEASE_DATE "2026-12-21")
set(postvane_release_epoch 1797811200)  # POSTVANE_RELEASE_DATE, 00:00 UTC

# The manual page, also what the options test reads.
set(POSTVANE_MAN_PAGE ${postvane_generated}/postvane.1)
if(POSTVANE_SCDOC)
  add_custom_command(OUTPUT ${POSTVANE_MAN_PAGE} ${POSTVANE_MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${postvane_release_epoch}
            sh -c "'${POSTVANE_SCDOC}' < '${PROJECT_SOURCE_DIR}/docs/postvane.1.scd' > '${POSTVANE_MAN_PAGE}'"
    COMMAND ${POSTVANE_GZIP} -9nkf ${POSTVANE_MAN_PAGE}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/postvane.1.scd
    COMMENT "Building the manual page postvane(1)"
    VERBATIM)
  add_custom_target(postvane_man_page ALL DEPENDS ${POSTVANE_MAN_PAGE} ${POSTVANE_MAN_PAGE}.gz)
  install(FILES ${POSTVANE_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "scdoc not found: the manual page is not built (apt-get install scdoc)")
endif()

# The icon: scalable, and drawn at the sizes menus and software centres use.
install(FILES ${PROJECT_SOURCE_DIR}/data/postvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(POSTVANE_RSVG_CONVERT)
  set(postvane_icons)
  foreach(size 48 128)
    set(icon ${postvane_generated}/icons/${size}/postvane.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${postvane_generated}/icons/${size}
      COMMAND ${POSTVANE_RSVG_CONVERT} --width=${size} --height=${size} --format=png
              --output=${icon} ${PROJECT_SOURCE_DIR}/data/postvane.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/data/postvane.svg
      COMMENT "Drawing the ${size} px icon"
      VERBATIM)
    list(APPEND postvane_icons ${icon})
    install(FILES ${icon}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(postvane_icons ALL DEPENDS ${postvane_icons})
else()
  message(STATUS "rsvg-convert not found: the PNG icons are not drawn (apt-get install librsvg2-bin)")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/data/postvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${PROJECT_SOURCE_DIR}/data/postvane.metainfo.xml
               ${postvane_generated}/postvane.metainfo.xml @ONLY)
install(FILES ${postvane_generated}/postvane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# bash-completion loads a command's completion from this directory by name,
# the first time the command is completed.
install(FILES ${PROJECT_SOURCE_DIR}/data/postvane.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME postvane)

# Debian wants the copyright and a compressed changelog in the package's
# documentation directory.
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog ${postvane_generated}/changelog @ONLY)
add_custom_command(OUTPUT ${postvane_generated}/changelog.gz
  COMMAND ${POSTVANE_GZIP} -9nkf ${postvane_generated}/changelog
  DEPENDS ${postvane_generated}/changelog
  VERBATIM)
add_custom_target(postvane_changelog ALL DEPENDS ${postvane_generated}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${postvane_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/postvane)

# The Debian package. Depends is what dpkg-shlibdeps reads off the libraries
# the program links, after what it loads or starts at run time and so cannot
# see: Qt's platform plugins (libqt6gui6 only recommends them, and without
# one no window opens), xdg-open (the links and the Deletion Log), and the
# libraries the core opens only on first use (src/core/CMakeLists.txt), at
# the oldest versions that have every function it calls of them. The
# keyring's command-line tool and a Secret Service are for those who keep
# passwords there. The version is the project's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME postvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${POSTVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(CONCAT CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils, "
  "libssl3 (>= 3.0.0), libsecret-1-0 (>= 0.7), libgmime-3.0-0 (>= 3.0.0), "
  "libcurl4 (>= 7.85.0), libjson-glib-1.0-0 (>= 1.2)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsecret-tools, gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${POSTVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${POSTVANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description; CPack indents it and writes the empty line between
# the paragraphs as Debian's " .".
set(CPACK_PACKAGE_DESCRIPTION "Postvane shows what waits on a POP3 server (sender, size, date and subject,
from the headers alone) before anything is downloaded, judges every message
with three filters (friendly domains, banned domains, rejection rules), and
deletes the junk on the server.

The same program works without a window from the command line, for cron
jobs and systemd timers: it lists a mailbox, prints a message's headers or
first lines, and deletes the messages the filters mark.")
# Only the program and what it needs: the test and demo helpers have no
# install rules, and no component split is wanted.
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
