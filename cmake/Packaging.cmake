# Installation (cmake --install) and the Debian package (cpack): the two programs in bin/, their
# plug-ins in lib/lanheng/ (installed by src/plugins, where the programs look beside bin/), the site
# settings, the pictures folder and the manual in share/lanheng/, the desktop entry, the AppStream
# metadata and the icons where desktops look for them.
include(GNUInstallDirs)

set(LANHENG_APP_ID cn.tarmon.lanheng)
set(LANHENG_DATA_DIR ${CMAKE_INSTALL_DATADIR}/lanheng)

install(TARGETS lanheng-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(LANHENG_BUILD_GUI)
  install(TARGETS lanheng RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/site.ini DESTINATION ${LANHENG_DATA_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/res/ DESTINATION ${LANHENG_DATA_DIR}/res)
install(FILES ${LANHENG_MANUAL_PDF} DESTINATION ${LANHENG_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${LANHENG_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${LANHENG_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lanheng.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${LANHENG_APP_ID}.svg)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lanheng-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${LANHENG_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lanheng)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lanheng)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarmon")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rainwater drainage design calculator for Chinese cities (澜衡)")
set(CPACK_PACKAGE_DESCRIPTION
    "澜衡 holds the rainstorm intensity formulas of Chinese provinces and cities, evaluates them for a
return period and a duration, computes the design rainwater flow and sizes the riser, suspended
pipe, outlet pipe or open ditch that carries it. It writes calculation books as spreadsheets and
comes with the command-line tool lanheng-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarmon <support@tarmon.cn>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tarmon.cn/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by dpkg-shlibdeps: the platform plugins Qt loads at run time, a font with Chinese and
# Qt's own translations (the file dialogs and standard buttons in Chinese).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
