# Every library comes from Debian's packages (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
# The machine's volumes (platform/)
pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
# Update service client and the reference update server
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
# The self-update's Ed25519 signature (the same library on Windows)
pkg_check_modules(GCRYPT REQUIRED IMPORTED_TARGET libgcrypt)
find_package(ZLIB REQUIRED)
# CRC-32 of downloaded files (carry-less-multiply folding)
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET libisal)
find_package(PNG REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# Drawing and images: AGG with its FreeType font engine, libpng (above), libjpeg.
pkg_check_modules(AGG REQUIRED IMPORTED_TARGET libagg)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
# The paint benchmark draws its reference with cairo (the program itself does not use it).
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo-ft)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
# Windows and the user-interface loop; the login manager's sleep inhibitor
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
find_package(X11 REQUIRED)
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
# The tray launcher: GTK 3 and the StatusNotifierItem library
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
