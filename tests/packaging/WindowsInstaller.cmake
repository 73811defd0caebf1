# The Windows installer under Wine: made by cpack, installed silently into a folder of the
# test's own (/S /D=), with the files, the Start menu entry, the launcher's log-on start and
# the uninstall entry in place; then the uninstaller, run silently, takes them all away.
#   cmake -DBUILD=<build-windows> -DWINE=<wine> -DWORK=<folder> -P WindowsInstaller.cmake
# The Wine prefix is the one in WINEPREFIX.
cmake_minimum_required(VERSION 3.25)  # GLOB_RECURSE does not follow links (Wine's links to $HOME)

function(fail message)
  message(FATAL_ERROR "windows installer: ${message}")
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("${ARGN} failed (${rc}): ${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# What Wine's registry answers for a key; empty when it has no such key.
function(registry_key key out_var)
  execute_process(COMMAND ${WINE} reg query "${key}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_QUIET)
  if(NOT rc EQUAL 0)
    set(out "")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# The shortcuts in the users' and the common folders whose path ends as `ending` says.
function(find_shortcuts ending out_var)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${drive_c}/ProgramData/Microsoft/Windows/Start Menu/*.lnk"
    "${drive_c}/users/*.lnk")
  list(FILTER found INCLUDE REGEX "${ending}$")
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

if(DEFINED ENV{WINEPREFIX})
  set(drive_c "$ENV{WINEPREFIX}/drive_c")
else()
  set(drive_c "$ENV{HOME}/.wine/drive_c")
endif()
set(uninstall_key "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvale")

file(REMOVE_RECURSE "${WORK}")
run(${CMAKE_CPACK_COMMAND} -G NSIS -B "${WORK}/package" --config "${BUILD}/CPackConfig.cmake")
file(GLOB installer "${WORK}/package/Norvale-*-setup.exe")
if(NOT installer)
  fail("cpack made no installer in ${WORK}/package")
endif()

# /D= must come last and unquoted, so the folder has no space (Wine would quote the word).
set(target "${WORK}/installed/Norvale")
string(REPLACE "/" "\\" target_windows "Z:${target}")
run(${WINE} "${installer}" /S "/D=${target_windows}")

set(expected Norvale_TrayApp.exe norvale-settings.exe norvale.ico Uninstall.exe KESTRA/IMAGE/vx2019.uib
  KESTRA/IMAGE/iconc.uib)
if(EXISTS "${BUILD}/bin/Norvale.exe")
  list(APPEND expected Norvale.exe)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${target}/${file}")
    fail("${file} is not in the installed folder ${target}")
  endif()
endforeach()
file(SIZE "${target}/KESTRA/IMAGE/vx2019.uib" installed_size)
file(SIZE "${BUILD}/bin/KESTRA/IMAGE/vx2019.uib" built_size)
if(NOT installed_size EQUAL built_size)
  fail("the installed skin has ${installed_size} bytes, the built one ${built_size}")
endif()
if(EXISTS "${target}/uibpack.exe")
  fail("the server's uibpack was installed")
endif()

# The installed programs run from there.
run(${WINE} "${target}/Norvale_TrayApp.exe" --version)
if(NOT run_output MATCHES "^Norvale_TrayApp ")
  fail("the installed launcher printed: ${run_output}")
endif()

find_shortcuts("/Start Menu/Programs/Norvale/Norvale\\.lnk" menu_entry)
find_shortcuts("/Start Menu/Programs/Start[Uu]p/Norvale_TrayApp\\.lnk" logon_start)
if(NOT menu_entry)
  fail("no Start menu entry Norvale")
endif()
if(NOT logon_start)
  fail("the launcher is not started at log-on (no shortcut in a Startup folder)")
endif()
registry_key("${uninstall_key}" entry)
if(NOT entry MATCHES "UninstallString")
  fail("no uninstall entry: ${entry}")
endif()

# The uninstaller copies itself away and runs from the copy: wait for it to finish.
run(${WINE} "${target}/Uninstall.exe" /S)
foreach(second RANGE 60)
  if(NOT EXISTS "${target}")
    break()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
endforeach()
if(EXISTS "${target}")
  file(GLOB_RECURSE left RELATIVE "${target}" "${target}/*")
  fail("the uninstaller left ${target}: ${left}")
endif()
find_shortcuts("/Start Menu/Programs/Norvale/Norvale\\.lnk" menu_entry)
find_shortcuts("/Start Menu/Programs/Start[Uu]p/Norvale_TrayApp\\.lnk" logon_start)
if(menu_entry OR logon_start)
  fail("shortcuts left after uninstalling: ${menu_entry} ${logon_start}")
endif()
registry_key("${uninstall_key}" entry)
if(entry)
  fail("the uninstall entry is left: ${entry}")
endif()
file(REMOVE_RECURSE "${WORK}")
