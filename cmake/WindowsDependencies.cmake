# The Windows build's libraries: zlib from Debian's mingw package, the others from the
# prefix scripts/windows-deps builds (passed as CMAKE_PREFIX_PATH). Each is made the
# imported target of the name the Linux build uses, so the libraries' own CMakeLists
# name one target on both systems.
find_package(Threads REQUIRED)
find_package(GTest CONFIG REQUIRED)
# The static zlib, so that each program runs without zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
# The skin's pictures are drawn from their SVG sources on this machine at build time.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
# The font is this machine's, outside the Windows find root.
find_file(NORVALE_FONT_FILE NanumGothic.ttf PATHS /usr/share/fonts/truetype/nanum REQUIRED NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)

# norvale_windows_library(TARGET HEADER NAMES lib... [INCLUDE_SUFFIX dir] [LINK targets...])
# Debian's mingw libraries come with their import libraries (.dll.a) beside the static
# ones: NAMES gives the static file by its full name.
function(norvale_windows_library target header)
  cmake_parse_arguments(L "" "" "NAMES;INCLUDE_SUFFIX;LINK" ${ARGN})
  string(MAKE_C_IDENTIFIER ${target} id)
  find_path(${id}_INCLUDE ${header} PATH_SUFFIXES ${L_INCLUDE_SUFFIX} REQUIRED)
  find_library(${id}_LIB NAMES ${L_NAMES} REQUIRED)
  # A static imported library, so that what it needs is linked after it.
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${id}_LIB})
  target_include_directories(${target} INTERFACE ${${id}_INCLUDE})
  target_link_libraries(${target} INTERFACE ${L_LINK})
endfunction()

norvale_windows_library(PkgConfig::JSONCPP json/json.h NAMES jsoncpp_static jsoncpp)

# Drawing and images: AGG with its FreeType font engine, libpng and libjpeg-turbo.
norvale_windows_library(PkgConfig::FREETYPE ft2build.h NAMES freetype INCLUDE_SUFFIX freetype2 LINK ZLIB::ZLIB)
norvale_windows_library(PkgConfig::AGG agg_basics.h NAMES agg INCLUDE_SUFFIX agg2)
norvale_windows_library(aggfontfreetype_pic agg_font_freetype.h NAMES aggfontfreetype INCLUDE_SUFFIX agg2
  LINK PkgConfig::FREETYPE)
norvale_windows_library(PNG::PNG png.h NAMES png16_static png16 png LINK ZLIB::ZLIB)
norvale_windows_library(PkgConfig::LIBJPEG jpeglib.h NAMES jpeg)

# HTTP: libcurl with Schannel, static (its header then declares nothing as imported).
norvale_windows_library(CURL::libcurl curl/curl.h NAMES libcurl.a curl LINK ZLIB::ZLIB ws2_32 crypt32 bcrypt advapi32)
target_compile_definitions(CURL::libcurl INTERFACE CURL_STATICLIB)

# The self-update's signature check: Debian's mingw libgcrypt and its error library.
norvale_windows_library(norvale_gpg_error gpg-error.h NAMES libgpg-error.a LINK ws2_32)
norvale_windows_library(PkgConfig::GCRYPT gcrypt.h NAMES libgcrypt.a LINK norvale_gpg_error)
