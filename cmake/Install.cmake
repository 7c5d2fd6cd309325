# Installation and the Debian package.
install(TARGETS ru40517 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ru40517-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Beside the configurator, which starts it from its own folder. The package's
# post-install step gives it, and only it, CAP_NET_RAW.
install(TARGETS ru40517-echo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ru40517-sheet ru40517-net ru40517-devices LIBRARY DESTINATION ${RU_SHEET_MODULE_DIR})
# The manual pages, with the version of project(), compressed as Debian
# keeps them.
set(RU_MAN_PAGES)
foreach(page ru40517 ru40517-cli ru40517-echo)
  if(page STREQUAL ru40517-cli)
    # Its synopsis is written from the commands' declarations.
    configure_file(${CMAKE_SOURCE_DIR}/doc/${page}.1.in ${CMAKE_BINARY_DIR}/${page}.1.body @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${page}.1
      COMMAND ru40517-cli-synopsis ${CMAKE_BINARY_DIR}/${page}.1.body ${CMAKE_BINARY_DIR}/${page}.1
      DEPENDS ru40517-cli-synopsis ${CMAKE_BINARY_DIR}/${page}.1.body VERBATIM)
  else()
    configure_file(${CMAKE_SOURCE_DIR}/doc/${page}.1.in ${CMAKE_BINARY_DIR}/${page}.1 @ONLY)
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${page}.1.gz
    COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/${page}.1 > ${CMAKE_BINARY_DIR}/${page}.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/${page}.1 VERBATIM)
  list(APPEND RU_MAN_PAGES ${CMAKE_BINARY_DIR}/${page}.1.gz)
endforeach()
add_custom_target(ru40517_man ALL DEPENDS ${RU_MAN_PAGES})
install(FILES ${RU_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ru40517.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ru40517.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# PNG icons in the usual sizes, rendered from the SVG, for desktops and
# software centres that take no SVG.
find_program(RU_RSVG_CONVERT rsvg-convert REQUIRED)
set(RU_ICONS)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/ru40517.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RU_RSVG_CONVERT} -w ${size} -h ${size} -f png -o ${png} ${CMAKE_SOURCE_DIR}/packaging/ru40517.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/ru40517.svg VERBATIM)
  list(APPEND RU_ICONS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(ru40517_icons ALL DEPENDS ${RU_ICONS})

# The changelog's newest entry is this version: its date is the release's
# in the AppStream metainfo.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog RU_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT RU_CHANGELOG_TOP MATCHES "^ru40517 \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with version ${PROJECT_VERSION}: ${RU_CHANGELOG_TOP}")
endif()
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog RU_CHANGELOG_DATES REGEX "^ -- .*>  ")
list(GET RU_CHANGELOG_DATES 0 RU_CHANGELOG_DATE)
string(REGEX REPLACE "^.*>  [A-Za-z]+, ([0-9]+) ([A-Za-z]+) ([0-9]+) .*$" "\\3 \\2 \\1" RU_CHANGELOG_DATE "${RU_CHANGELOG_DATE}")
separate_arguments(RU_CHANGELOG_DATE)
list(GET RU_CHANGELOG_DATE 0 year)
list(GET RU_CHANGELOG_DATE 1 month)
list(GET RU_CHANGELOG_DATE 2 day)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${month} month)
math(EXPR month "${month} + 1")
if(month LESS 10)
  set(month 0${month})
endif()
if(day LESS 10)
  set(day 0${day})
endif()
set(RU_RELEASE_DATE ${year}-${month}-${day})
configure_file(${CMAKE_SOURCE_DIR}/packaging/ru40517.metainfo.xml.in ${CMAKE_BINARY_DIR}/com.zorvik.ru40517.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/com.zorvik.ru40517.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# What Debian asks of every package: its copyright, its changelog
# (compressed), and the reasons for what lintian would otherwise flag.
set(RU_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${RU_CHANGELOG_GZ}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${RU_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(ru40517_changelog ALL DEPENDS ${RU_CHANGELOG_GZ})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${RU_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ru40517)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME ru40517)

# The shipped languages (texts, flags, glossary), read-only for every user;
# a user's LANGUAGE folder adds to them and overrides a file of the same
# name. Programs run from the build tree read the source tree's folder.
set(RU_LANGUAGE_DIR ${CMAKE_INSTALL_DATADIR}/ru40517/LANGUAGE)
file(GLOB RU_LANGUAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lang/*.lng ${CMAKE_SOURCE_DIR}/lang/*.bmp
  ${CMAKE_SOURCE_DIR}/lang/glossary.txt)
install(FILES ${RU_LANGUAGE_FILES} DESTINATION ${RU_LANGUAGE_DIR})
# The programs find them relative to their own folder, so the package (under
# /usr) and an install under any other prefix agree with what is compiled in.
file(RELATIVE_PATH RU_LANGDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/ru40517/LANGUAGE)
target_compile_definitions(ru40517 PRIVATE RU_LANGDIR_FROM_BINDIR="${RU_LANGDIR_FROM_BINDIR}"
  RU_SOURCE_LANGDIR="${CMAKE_SOURCE_DIR}/lang" RU_BUILD_DIR="$<TARGET_FILE_DIR:ru40517>")
# The command line's are compiled into the objects it shares.
target_compile_definitions(ru40517_clicommands PRIVATE RU_LANGDIR_FROM_BINDIR="${RU_LANGDIR_FROM_BINDIR}"
  RU_SOURCE_LANGDIR="${CMAKE_SOURCE_DIR}/lang" RU_BUILD_DIR="$<TARGET_FILE_DIR:ru40517-cli>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ru40517)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "RU40517 configurator maintainers <ru40517@zorvik.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configurator for the RU40517 DeviceNet slave / Modbus slave converter")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Keeps named configurations of the RU40517 protocol converter (a DeviceNet
slave on one side, a Modbus slave on a serial line on the other), edits its
communication parameters and its DeviceNet-to-Modbus access map, compiles
them into the converter's bank images and hands those to the maker's
updater programs (run under Wine where they are Windows programs).
.
It prints a commissioning sheet of a configuration, serves a configuration
as a virtual converter for a SCADA, a PLC or a Modbus tool, and comes with
ru40517-cli, which compiles, checks, compares and documents configurations
without a display.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.zorvik.com/HOME/default.asp?frompg=RU40517")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# pugixml is linked from its static archive (libpugixml-dev, build time only).
# qt6-translations-l10n: Qt's own texts (message-box buttons, the file and
# print dialogs, key names) in the language chosen.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, qt6-translations-l10n")
# The updater programs may be Windows programs, which run under Wine.
# fonts-noto-cjk: the sheet prints Chinese, Japanese and Korean mnemonics
# with it (Qt falls back to any font that has the glyph).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, wine64, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
