# Installation and the Debian package.
install(TARGETS ru40517 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ru40517-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Beside the configurator, which starts it from its own folder. The package's
# post-install step gives it, and only it, CAP_NET_RAW.
install(TARGETS ru40517-echo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ru40517-sheet LIBRARY DESTINATION ${RU_SHEET_MODULE_DIR})
# The manual page, with the version of project(), compressed as Debian keeps
# them.
set(RU_MAN_SOURCE ${CMAKE_BINARY_DIR}/ru40517-cli.1)
configure_file(${CMAKE_SOURCE_DIR}/doc/ru40517-cli.1.in ${RU_MAN_SOURCE} @ONLY)
set(RU_MAN_PAGE ${CMAKE_BINARY_DIR}/ru40517-cli.1.gz)
add_custom_command(OUTPUT ${RU_MAN_PAGE}
  COMMAND gzip -9n -c ${RU_MAN_SOURCE} > ${RU_MAN_PAGE}
  DEPENDS ${RU_MAN_SOURCE} VERBATIM)
add_custom_target(ru40517_man ALL DEPENDS ${RU_MAN_PAGE})
install(FILES ${RU_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ru40517.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ru40517.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The shipped languages (texts, flags, glossary), read-only for every user;
# a user's LANGUAGE folder adds to them and overrides a file of the same
# name. Programs run from the build tree read the source tree's folder.
set(RU_LANGUAGE_DIR ${CMAKE_INSTALL_DATADIR}/ru40517/LANGUAGE)
file(GLOB RU_LANGUAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lang/*.lng ${CMAKE_SOURCE_DIR}/lang/*.bmp
  ${CMAKE_SOURCE_DIR}/lang/glossary.txt)
install(FILES ${RU_LANGUAGE_FILES} DESTINATION ${RU_LANGUAGE_DIR})
foreach(target ru40517 ru40517-cli)
  target_compile_definitions(${target} PRIVATE RU_INSTALL_LANGDIR="${CMAKE_INSTALL_FULL_DATADIR}/ru40517/LANGUAGE"
    RU_SOURCE_LANGDIR="${CMAKE_SOURCE_DIR}/lang" RU_BUILD_DIR="$<TARGET_FILE_DIR:${target}>")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ru40517)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "RU40517 configurator maintainers <maintainers@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configurator for the RU40517 DeviceNet slave / Modbus slave converter")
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
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
