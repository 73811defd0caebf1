# The Windows build: the parts of the program that have their Windows side so far, and
# their tests, which ctest runs under Wine. Included from the top CMakeLists.txt.
include(cmake/WindowsDependencies.cmake)

# Windows 7 and later; the wide (UTF-16) entry points of every Windows call.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# Debian's mingw GCC 12 reports a false overlap (-Wrestrict) inside std::string at -O3
# where a literal is put before a string ("|" + std::to_string(n)), GCC bug 105329; the
# Linux build keeps the warning.
target_compile_options(norvale_warnings INTERFACE -Wno-restrict)

# What the installer packs; the server's tools name their own component.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME norvale)
set(NORVALE_STAGE_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${NORVALE_STAGE_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

set(NORVALE_VERSION ${PROJECT_VERSION}.${NORVALE_BUILD_NUMBER})
configure_file(cmake/NorvaleVersion.h.in ${CMAKE_BINARY_DIR}/generated/NorvaleVersion.h @ONLY)
add_library(norvale_version INTERFACE)
target_include_directories(norvale_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# The public key a self-update patch must be signed with, among the resources.
include(cmake/ReleaseKey.cmake)

add_subdirectory(platform)
add_subdirectory(uikit)
# The libraries of the program: the window's frame, the update server's client, the
# update itself and the vehicle selection.
add_subdirectory(frame)
add_subdirectory(service)
add_subdirectory(update)
add_subdirectory(selection)
add_subdirectory(tools/uibpack)
add_subdirectory(tools/format)
# The skin package and the font beside the programs (uibpack runs under Wine to pack it).
set(NORVALE_INSTALL_APPDIR .)
add_subdirectory(skin)
# Norvale.exe.
add_subdirectory(app)
# The tray launcher and the settings tool, with the programs' icon.
include(packaging/windows/ProgramIcon.cmake)
add_subdirectory(tray)
add_subdirectory(tools/settings)

if(NORVALE_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()

# The installer (cpack -G NSIS in build-windows), of whatever programs are built.
include(cmake/Packaging.cmake)
