# The system libraries our libraries link, found the same way by the main
# build and by the fuzz targets' own project.
find_package(Threads REQUIRED)
find_package(X11 REQUIRED)
find_package(CURL REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
# utfcpp, behind platform/utf_conversion.h.
find_package(utf8cpp REQUIRED)
# sd-bus, for desktop notifications over the session bus.
find_package(PkgConfig REQUIRED)
pkg_check_modules(Systemd REQUIRED IMPORTED_TARGET GLOBAL libsystemd)
# expat, the XML parser that reads the update feed.
pkg_check_modules(Expat REQUIRED IMPORTED_TARGET GLOBAL expat)
# The desktop service: pictures decoded by Debian's libraries, GNOME's
# settings through GIO.
pkg_check_modules(Jpeg REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
pkg_check_modules(Png REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(Gio REQUIRED IMPORTED_TARGET GLOBAL gio-2.0)
