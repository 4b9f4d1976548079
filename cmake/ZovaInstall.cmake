# Installing the program as a desktop program, and its Debian package.
#
#   <prefix>/bin/zova
#   <prefix>/share/at42-zova/{skin,DefaultData,Font}   found by the program from bin/ (paths.h)
#   <prefix>/share/applications/org.at42.zova.desktop   menu entry
#   <prefix>/share/icons/hicolor/scalable/apps/org.at42.zova.svg
#   <prefix>/share/metainfo/org.at42.zova.metainfo.xml  software-centre description
#   <prefix>/lib/udev/rules.d/70-at42-zova.rules        access to the devices without root
#
# The fonts are links to the installed Debian font files (the package depends on them), so the
# package does not carry a second copy of them.

include(GNUInstallDirs)

set(ZOVA_APP_ID org.at42.zova)
set(ZOVA_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/at42-zova)
# The program looks for its data at this place relative to its own folder (paths.h).
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT ZOVA_INSTALL_DATA_DIR STREQUAL "share/at42-zova")
  message(FATAL_ERROR "zova finds its data at ../share/at42-zova from bin/; keep the default "
                      "install folders")
endif()

install(TARGETS zova RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/skin ${PROJECT_SOURCE_DIR}/DefaultData
        DESTINATION ${ZOVA_INSTALL_DATA_DIR})
install(CODE "execute_process(COMMAND bash \"${PROJECT_SOURCE_DIR}/Font/install-fonts\" --link
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZOVA_INSTALL_DATA_DIR}/Font\" COMMAND_ERROR_IS_FATAL ANY)")

configure_file(${PROJECT_SOURCE_DIR}/packaging/${ZOVA_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${ZOVA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ZOVA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ZOVA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${ZOVA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/udev/70-at42-zova.rules DESTINATION lib/udev/rules.d)

# cpack -G DEB in the build folder makes at42-zova_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME at42-zova)
set(CPACK_PACKAGE_VENDOR "AT42")
set(CPACK_PACKAGE_CONTACT "AT42 ZOVA developers <zova@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration suite for AT42 gaming peripherals")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)  # the package carries no debug information
# The fonts the links point to, the SVG image plugin the skin's pictures need (a plugin, so the
# library scan cannot see it), and libcurl, GIO and the sound server's client, which the update
# check, music capture and the headset open with dlopen when they first need them (not linked,
# so the library scan cannot see them either).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-noto-core, fonts-noto-cjk, libqt6svg6, libcurl4, libglib2.0-0, libpulse0")
# Reload the udev rules so a device plugged in before the install is usable at once.
configure_file(${PROJECT_SOURCE_DIR}/packaging/postinst ${CMAKE_BINARY_DIR}/packaging/postinst
               COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
