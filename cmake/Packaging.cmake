# Windows: one installer (`cpack -G NSIS` in build-windows, makensis from Debian's nsis)
# that puts Norvale and its resources under Program Files, with a Start menu entry, the
# tray launcher started at log-on and an uninstaller.
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/packaging/windows/Installer.cmake)
  return()
endif()

# Two Debian packages from one build (`cpack -G DEB` in the build folder):
#   norvale         the program with its resources, launcher, settings tool, desktop files
#   norvale-server  the reference update server with its service, and uibpack
# Install rules that name no component go to norvale (CMAKE_INSTALL_DEFAULT_COMPONENT_NAME).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvale)
set(CPACK_PACKAGE_VENDOR "The Norvale developers")
set(CPACK_PACKAGE_VERSION ${NORVALE_VERSION})
set(CPACK_PACKAGE_CONTACT ${NORVALE_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL norvale server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

set(CPACK_DEBIAN_NORVALE_PACKAGE_NAME norvale)
# Besides the libraries dpkg-shlibdeps finds: the programs Norvale runs.
set(CPACK_DEBIAN_NORVALE_PACKAGE_DEPENDS "udisks2, xdg-utils")
# The tray launcher's autostart entry is a configuration file: kept on "apt remove"
# (inert then, its TryExec names the removed launcher), gone on "apt purge".
set(CPACK_DEBIAN_NORVALE_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_NORVALE_DESCRIPTION
"updates the navigation SD card of a commercial vehicle
Norvale brings the navigation SD card of a commercial vehicle up to date
from an update server: it recognises the vehicle from the card, downloads
the latest map and software (resuming and checking every file), formats or
cleans the card, copies the new files onto it and reports the result to
the server.
.
A tray launcher starts Norvale when a supported vehicle's card is inserted.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME norvale-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
"reference update server for Norvale
norvale-server answers the Norvale update client's API over HTTP and HTTPS
from a data folder, and writes a demo data folder. The package runs it as a
hardened systemd service (disabled until enabled) and brings uibpack, the tool
that builds and unpacks Norvale's skin packages.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/server/conffiles
  ${PROJECT_SOURCE_DIR}/packaging/server/postinst
  ${PROJECT_SOURCE_DIR}/packaging/server/prerm
  ${PROJECT_SOURCE_DIR}/packaging/server/postrm)

include(CPack)
