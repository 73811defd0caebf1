# The Windows build's libraries: zlib from Debian's mingw package, the others from the
# prefix scripts/windows-deps builds (passed as CMAKE_PREFIX_PATH). Each is made the
# imported target of the name the Linux build uses, so the libraries' own CMakeLists
# name one target on both systems.
find_package(Threads REQUIRED)
find_package(GTest CONFIG REQUIRED)
find_package(ZLIB REQUIRED)

# norvale_windows_library(TARGET HEADER NAMES lib... [INCLUDE_SUFFIX dir] [LINK targets...])
function(norvale_windows_library target header)
  cmake_parse_arguments(L "" "" "NAMES;INCLUDE_SUFFIX;LINK" ${ARGN})
  string(MAKE_C_IDENTIFIER ${target} id)
  find_path(${id}_INCLUDE ${header} PATH_SUFFIXES ${L_INCLUDE_SUFFIX} REQUIRED)
  find_library(${id}_LIB NAMES ${L_NAMES} REQUIRED)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} INTERFACE ${${id}_INCLUDE})
  target_link_libraries(${target} INTERFACE ${${id}_LIB} ${L_LINK})
endfunction()

norvale_windows_library(PkgConfig::JSONCPP json/json.h NAMES jsoncpp_static jsoncpp)
