# Every library of the stack, found once. Targets are named kavri::dep::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
# JSON documents are parsed by simdjson into nlohmann-json trees (see JsonCoding.cpp).
find_package(simdjson 3 REQUIRED)
find_package(TBB REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg Multimedia DBus Test)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# voice denoising behind the exported kv_voice functions
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# TLS for the paced loopback server of the HTTP client's tests (the product speaks it through curl).
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
# Raw DEFLATE of module archives; a prefix of our own keeps it apart from find_package(ZLIB).
pkg_check_modules(KAVRI_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(DLIB REQUIRED IMPORTED_TARGET dlib-1)
# dlib's .pc file names its dependencies (BLAS, LAPACK, …) as full paths, which CMake keeps as
# link options ahead of the objects; hand them over as libraries so that they follow them.
get_target_property(_kavri_dlib_options PkgConfig::DLIB INTERFACE_LINK_OPTIONS)
if(_kavri_dlib_options)
  set_target_properties(PkgConfig::DLIB PROPERTIES INTERFACE_LINK_OPTIONS "")
  set_property(TARGET PkgConfig::DLIB APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${_kavri_dlib_options})
endif()
# The display's ICC profile on the X11 root window; without xcb only colord is asked.
# Vector kernels compiled for several instruction sets, the widest chosen at run time.
pkg_check_modules(HWY REQUIRED IMPORTED_TARGET libhwy)
pkg_check_modules(XCB IMPORTED_TARGET xcb)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif)
find_package(OpenImageIO REQUIRED)
# Neural network kernels (XNNPACK) and the pool of threads they share a pass out among; Debian
# ships no CMake or pkg-config files for them.
find_path(XNNPACK_INCLUDE_DIR xnnpack.h REQUIRED)
find_library(XNNPACK_LIBRARY XNNPACK REQUIRED)
find_library(PTHREADPOOL_LIBRARY pthreadpool REQUIRED)
set(XNNPACK_LIBS ${XNNPACK_LIBRARY} ${PTHREADPOOL_LIBRARY})
# Debian's OpenCV module packages ship no CMake config (only libopencv-dev does, with VTK).
find_path(OpenCV_INCLUDE_DIRS opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
set(OpenCV_LIBS "")
foreach(m core imgproc video objdetect dnn features2d)
  find_library(OpenCV_${m}_LIBRARY opencv_${m} REQUIRED)
  list(APPEND OpenCV_LIBS ${OpenCV_${m}_LIBRARY})
endforeach()
