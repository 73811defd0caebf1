# The Windows installer, made by CPack's NSIS generator. Everything installed goes under
# one folder (Program Files\Norvale by default, or /D= on a silent install's command line):
# the programs, the skin and font in KESTRA\IMAGE, and the icon. Only the norvale component
# is packed (uibpack, the server's tool, stays out).
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Norvale)
set(CPACK_PACKAGE_VENDOR "The Norvale developers")
set(CPACK_PACKAGE_VERSION ${NORVALE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Brings a vehicle's navigation SD card up to date")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Norvale)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Norvale)
set(CPACK_PACKAGE_FILE_NAME Norvale-${NORVALE_VERSION}-setup)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Norvale;norvale;/")
set(CPACK_STRIP_FILES ON)
# The NSIS commands below hold backslashes and dollars: passed on as written.
set(CPACK_VERBATIM_VARIABLES ON)

# A 64-bit installer, like the programs: it runs where they run (no 32-bit layer needed)
# and sees the system's own registry and Program Files.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Norvale)
set(CPACK_NSIS_DISPLAY_NAME Norvale)
set(CPACK_NSIS_MUI_ICON ${NORVALE_ICON_FILE})
set(CPACK_NSIS_MUI_UNIICON ${NORVALE_ICON_FILE})
set(CPACK_NSIS_INSTALLED_ICON_NAME norvale.ico)
# Installing over an installed Norvale offers to run its uninstaller first (a silent
# install does so), so no file of the old version stays behind.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
install(FILES ${NORVALE_ICON_FILE} DESTINATION .)

# Norvale.exe carries the icon as its resource 108, which Explorer shows for it.
if(TARGET Norvale)
  norvale_program_icon(Norvale 108)
endif()

# The Start menu's entry opens Norvale; while Norvale.exe is not built, the launcher,
# whose Open starts it.
if(TARGET Norvale)
  set(start_program Norvale.exe)
else()
  set(start_program Norvale_TrayApp.exe)
endif()
# The launcher starts at every log-on from the Startup folder (of all users when
# installed for all), whatever the user chose for the Start menu. Before its files go,
# the uninstaller ends a running launcher, as "Norvale_TrayApp close" does, so that no
# file is held open.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\Norvale.lnk' '$INSTDIR\\${start_program}' '' '$INSTDIR\\norvale.ico'")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  CreateShortCut '$SMSTARTUP\\Norvale_TrayApp.lnk' '$INSTDIR\\Norvale_TrayApp.exe' '' '$INSTDIR\\norvale.ico'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete '$SMPROGRAMS\\$MUI_TEMP\\Norvale.lnk'")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  ExecWait '\"$INSTDIR\\Norvale_TrayApp.exe\" close'
  Delete '$SMSTARTUP\\Norvale_TrayApp.lnk'")

include(CPack)
