# Installs the build under two prefixes and checks the layout a user and the desktop
# rely on, and that the installed launcher starts the installed program.
function(install_to prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
    RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} failed: ${err}")
  endif()
endfunction()

function(expect_files)
  foreach(path IN LISTS ARGN)
    file(GLOB found ${path})
    if(NOT found)
      message(FATAL_ERROR "not installed: ${path}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK})
install_to(${WORK}/root/usr)
expect_files(
  ${WORK}/root/usr/bin/norvale ${WORK}/root/usr/bin/norvale-settings
  ${WORK}/root/usr/bin/norvale-server ${WORK}/root/usr/bin/uibpack
  ${WORK}/root/usr/lib*/norvale/Norvale ${WORK}/root/usr/lib*/norvale/KESTRA/IMAGE/vx2019.uib
  ${WORK}/root/usr/share/applications/norvale.desktop
  ${WORK}/root/usr/share/metainfo/norvale.metainfo.xml
  ${WORK}/root/usr/share/icons/hicolor/scalable/apps/norvale.svg
  ${WORK}/root/usr/share/icons/hicolor/48x48/apps/norvale.png
  ${WORK}/root/usr/share/man/man1/norvale.1.gz
  ${WORK}/root/usr/lib/systemd/system/norvale-server.service
  ${WORK}/root/etc/default/norvale-server)

# The launcher finds the program beside its resources wherever the tree lies.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${WORK}/root/usr/bin/norvale --version
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out MATCHES "^Norvale ${VERSION_RE} ")
  message(FATAL_ERROR "installed norvale --version: ${code} ${out}${err}")
endif()

# The service runs the installed server with the installed settings: under /usr those
# of the system, under any other prefix those inside it.
function(expect_unit unit bindir sysconfdir)
  file(READ ${unit} text)
  if(NOT text MATCHES "\nExecStart=${bindir}/norvale-server " OR
     NOT text MATCHES "\nEnvironmentFile=-${sysconfdir}/default/norvale-server\n")
    message(FATAL_ERROR "${unit} runs another server or reads other settings:\n${text}")
  endif()
endfunction()
expect_unit(${WORK}/root/usr/lib/systemd/system/norvale-server.service /usr/bin /etc)

# The tray launcher starts at log-in from the system's autostart folder.
file(READ ${WORK}/root/etc/xdg/autostart/Norvale_TrayApp.desktop autostart)
if(NOT autostart MATCHES "\nExec=/usr/lib[^\n]*/norvale/Norvale_TrayApp\n")
  message(FATAL_ERROR "the autostart entry starts another launcher:\n${autostart}")
endif()

install_to(${WORK}/local)
expect_files(${WORK}/local/etc/default/norvale-server ${WORK}/local/bin/norvale)
expect_unit(${WORK}/local/lib/systemd/system/norvale-server.service ${WORK}/local/bin ${WORK}/local/etc)
if(EXISTS ${WORK}/etc)
  message(FATAL_ERROR "an install under ${WORK}/local wrote ${WORK}/etc")
endif()
file(REMOVE_RECURSE ${WORK})
