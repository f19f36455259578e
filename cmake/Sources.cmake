# Sources are collected by folder, so adding a file needs no edit here.
#   KavriStudio/Platform/**           -> kavri_platform (Interface/ goes to kavri_ui)
#   KavriStudio/<Area>/**             -> kavri_core (system code: compiled without Qt's include paths)
#   KavriStudio/Views/<Area>/**       -> kavri_ui   (the Qt Widgets views of each area)
#   KavriStudio/App/**                -> kavri_ui   (windows and their documents; main.cpp is the executable)
#   csupport/*.c, *.cpp               -> kavri_core
set(KAVRI_SRC ${CMAKE_SOURCE_DIR}/KavriStudio)

file(GLOB_RECURSE kavri_platform_sources CONFIGURE_DEPENDS
  ${KAVRI_SRC}/Platform/*.cpp ${KAVRI_SRC}/Platform/*.hpp)
list(FILTER kavri_platform_sources EXCLUDE REGEX "/Platform/Interface/")
# Picture files through OpenImageIO, libheif and LibRaw: a module of their own, loaded on first use
# (PictureLibrary.hpp).
set(kavri_pictures_sources ${KAVRI_SRC}/Platform/Imaging/OpenImageIOPictures.cpp ${KAVRI_SRC}/Platform/Imaging/ImageFileHeif.cpp
                           ${KAVRI_SRC}/Platform/Imaging/ImageFileRaw.cpp)
list(REMOVE_ITEM kavri_platform_sources ${kavri_pictures_sources})
# Picture analysis through OpenCV and dlib: a module of its own too (VisionLibrary.hpp).
set(kavri_vision_sources)
foreach(file DenseAlignment DenseConvolution FaceLandmarksDlib ForegroundCut MatteRefinement NeuralNetworkOpenCV
             NeuralNetworkXnnpack OutlineTracker ParallelLoopsForKernels PlanarTracker VisionModule)
  list(APPEND kavri_vision_sources ${KAVRI_SRC}/Platform/Vision/${file}.cpp)
endforeach()
list(REMOVE_ITEM kavri_platform_sources ${kavri_vision_sources})
# Movies and sound files through FFmpeg: a module of its own too (MediaLibrary.hpp).
set(kavri_media_sources)
foreach(file DecoderFrameBlocks FFmpegSupport FrameReader MediaModule MediaProbe MovieWriter PixelConverter SampleReader SoundResampler)
  list(APPEND kavri_media_sources ${KAVRI_SRC}/Platform/AV/${file}.cpp)
endforeach()
list(REMOVE_ITEM kavri_platform_sources ${kavri_media_sources})
# The platform's services on Qt (text shaped and drawn, the main queue in Qt's event loop, sound out
# through Qt Multimedia): a library of their own above the platform, so that the programs that only
# read, convert or write pictures, movies and documents load no Qt.
file(GLOB kavri_platform_qt_sources CONFIGURE_DEPENDS ${KAVRI_SRC}/Platform/Text/*.cpp ${KAVRI_SRC}/Platform/Text/*.hpp)
list(APPEND kavri_platform_qt_sources ${KAVRI_SRC}/Platform/AV/QtSoundOutput.cpp ${KAVRI_SRC}/Platform/Dispatch/QtMainQueue.cpp
                                      ${KAVRI_SRC}/Platform/Dispatch/QtMainQueue.hpp)
list(REMOVE_ITEM kavri_platform_sources ${kavri_platform_qt_sources})
# HTTPS through libcurl and the desktop's secret service: a module of their own too (NetworkLibrary.hpp).
set(kavri_network_sources ${KAVRI_SRC}/Platform/Foundation/HttpClient.cpp ${KAVRI_SRC}/Platform/Foundation/LibsecretStore.cpp)
list(REMOVE_ITEM kavri_platform_sources ${kavri_network_sources})

file(GLOB_RECURSE kavri_core_sources CONFIGURE_DEPENDS
  ${KAVRI_SRC}/*.cpp ${KAVRI_SRC}/*.hpp)
list(FILTER kavri_core_sources EXCLUDE REGEX "/KavriStudio/(Platform|Views|App)/")
file(GLOB_RECURSE kavri_ui_sources CONFIGURE_DEPENDS
  ${KAVRI_SRC}/Views/*.cpp ${KAVRI_SRC}/Views/*.hpp
  ${KAVRI_SRC}/App/*.cpp ${KAVRI_SRC}/App/*.hpp
  ${KAVRI_SRC}/Platform/Interface/*.cpp ${KAVRI_SRC}/Platform/Interface/*.hpp)
list(FILTER kavri_ui_sources EXCLUDE REGEX "/KavriStudio/App/main\\.cpp$")
file(GLOB kavri_csupport_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/csupport/*.c ${CMAKE_SOURCE_DIR}/csupport/*.cpp)

# The three libraries are shared: the application and each of the many test and replay programs
# load one copy of the system instead of linking all of it in (and its debug info) again. The
# fuzz build links them statically, so that each target stands alone with its sanitizers.
if(KAVRI_BUILD_FUZZ)
  set(kavri_library_kind STATIC)
else()
  set(kavri_library_kind SHARED)
endif()
# The libraries' own calls bind inside the library at link time: no symbol look-ups for them
# when the program starts, and the compiler may inline a library's functions into each other.
# Data stays interposable, so a program and a library share one copy of each global.
function(kavri_library_binding target)
  if(kavri_library_kind STREQUAL "SHARED")
    target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
  endif()
endfunction()
add_compile_options(-fno-semantic-interposition)
include(GNUInstallDirs)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

# Platform modules: libraries stay private except the few whose types the
# platform headers expose (JSON, TBB). Qt is private: no Qt type crosses a platform header.
add_library(kavri_platform ${kavri_library_kind} ${kavri_platform_sources})
kavri_library_binding(kavri_platform)
target_include_directories(kavri_platform PUBLIC ${KAVRI_SRC})
target_link_libraries(kavri_platform
  PUBLIC nlohmann_json::nlohmann_json TBB::tbb Threads::Threads
  PRIVATE PkgConfig::ICU PkgConfig::LCMS2 PkgConfig::SODIUM
          PkgConfig::KAVRI_ZLIB PkgConfig::LIBJPEG)
add_library(kavri_platform_qt ${kavri_library_kind} ${kavri_platform_qt_sources})
kavri_library_binding(kavri_platform_qt)
target_link_libraries(kavri_platform_qt PUBLIC kavri_platform PRIVATE Qt6::Core Qt6::Gui Qt6::Multimedia)
# simdjson parses JSON documents in one file (its headers are on the system include path): linked
# alone, with its one definition (thread support, as the library was built) on that file only.
target_link_libraries(kavri_platform PRIVATE $<LINK_ONLY:simdjson::simdjson>)
set_source_files_properties(${KAVRI_SRC}/Platform/Foundation/JsonCoding.cpp PROPERTIES COMPILE_DEFINITIONS SIMDJSON_THREADS_ENABLED=1)
# Candidate numbers of the flat-region tracker, set only by bench/tracker-tuning.sh in a build of
# its own to measure them (empty: the numbers in the source).
set(KAVRI_OUTLINE_TRACKER_NUMBERS "" CACHE STRING "definitions for OutlineTracker.cpp, for tuning builds only")
if(KAVRI_OUTLINE_TRACKER_NUMBERS)
  set_property(SOURCE ${KAVRI_SRC}/Platform/Vision/OutlineTracker.cpp APPEND PROPERTY COMPILE_DEFINITIONS ${KAVRI_OUTLINE_TRACKER_NUMBERS})
endif()
# And of the feature tracker, set only by bench/planar-tuning.sh.
set(KAVRI_PLANAR_TRACKER_NUMBERS "" CACHE STRING "definitions for PlanarTracker.cpp, for tuning builds only")
if(KAVRI_PLANAR_TRACKER_NUMBERS)
  set_property(SOURCE ${KAVRI_SRC}/Platform/Vision/PlanarTracker.cpp APPEND PROPERTY COMPILE_DEFINITIONS ${KAVRI_PLANAR_TRACKER_NUMBERS})
endif()
# And of the mask tracker, set only by bench/content-tuning.sh.
set(KAVRI_MASK_TRACKER_NUMBERS "" CACHE STRING "definitions for VideoMaskTracker.cpp, for tuning builds only")
if(KAVRI_MASK_TRACKER_NUMBERS)
  set_property(SOURCE ${KAVRI_SRC}/Masks/VideoMaskTracker.cpp APPEND PROPERTY COMPILE_DEFINITIONS ${KAVRI_MASK_TRACKER_NUMBERS})
endif()
# OpenImageIO with libheif and LibRaw, OpenCV and dlib, FFmpeg, curl and libsecret, and the
# libraries they bring, would be loaded with the platform, before main(): the shared build keeps
# each group in a module beside the platform library, loaded the first time a picture file is read
# or written (kavri_pictures), a picture is analysed (kavri_vision), a media file is read or
# written (kavri_media) or an HTTPS request or a kept secret is needed (kavri_network); the static
# (fuzz) build links them in.
if(kavri_library_kind STREQUAL "SHARED")
  add_library(kavri_pictures MODULE ${kavri_pictures_sources})
  add_library(kavri_vision MODULE ${kavri_vision_sources})
  add_library(kavri_media MODULE ${kavri_media_sources})
  add_library(kavri_network MODULE ${kavri_network_sources})
  foreach(module kavri_pictures kavri_vision kavri_media kavri_network)
    # Beside libkavri_platform.so (both in the top of the build tree), where the loader looks.
    set_target_properties(${module} PROPERTIES PREFIX "lib" OUTPUT_NAME ${module})
    target_link_options(${module} PRIVATE -Wl,-Bsymbolic-functions)
  endforeach()
  target_link_libraries(kavri_pictures PRIVATE kavri_platform OpenImageIO::OpenImageIO PkgConfig::LIBRAW PkgConfig::LIBHEIF)
  target_link_libraries(kavri_vision PRIVATE kavri_platform PkgConfig::DLIB ${OpenCV_LIBS} ${XNNPACK_LIBS})
  target_include_directories(kavri_vision SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(kavri_media PRIVATE kavri_platform PkgConfig::FFMPEG)
  target_link_libraries(kavri_network PRIVATE kavri_platform PkgConfig::CURL PkgConfig::SECRET)
else()
  target_sources(kavri_platform PRIVATE ${kavri_pictures_sources} ${kavri_vision_sources} ${kavri_media_sources}
                                        ${kavri_network_sources})
  target_link_libraries(kavri_platform PRIVATE OpenImageIO::OpenImageIO PkgConfig::LIBRAW PkgConfig::LIBHEIF PkgConfig::DLIB
                                               ${OpenCV_LIBS} ${XNNPACK_LIBS} PkgConfig::FFMPEG PkgConfig::CURL PkgConfig::SECRET)
  target_include_directories(kavri_platform SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  # The modules' entry points become ordinary references (ModuleLoader.hpp): they pull the modules'
  # code out of the archive into every program, and a module left out fails the link.
  target_compile_definitions(kavri_platform PUBLIC KAVRI_MODULES_LINKED)
endif()
# Highway picks the widest vector kernels at run time (the blur's here, the colour stages' in the
# core). Its headers sit on the system include path and its one compile definition only marks
# Windows DLL imports, so it is linked without them: the other files' compile lines stay as they are.
target_link_libraries(kavri_platform PRIVATE $<LINK_ONLY:PkgConfig::HWY>)

# The look-up table's lookups and the noise filter's plane conversions are built for every vector
# width, the widest chosen at run time (Highway), without fused multiply-add so that each width
# gives the plain loop's result.
set_source_files_properties(${KAVRI_SRC}/ImageEngine/LutCubeLookups.cpp ${KAVRI_SRC}/ImageEngine/NoiseReductionPlanes.cpp
                            PROPERTIES COMPILE_OPTIONS "-O3;-ffp-contract=off")

# Kernels compiled once per vector width and picked at run time (Highway): the widths must give the
# same pixels as the one-pixel loops beside them, so multiplies and adds are never fused.
# They parse little, so they skip the precompiled headers their flags would not match.
set(kavri_vector_kernels ${KAVRI_SRC}/Platform/AV/YuvToRgb.cpp ${KAVRI_SRC}/VideoEngine/StandardRangeKernels.cpp)
list(APPEND kavri_vector_kernels ${KAVRI_SRC}/Platform/AV/RgbToYuv.cpp)
set_source_files_properties(${kavri_vector_kernels} PROPERTIES COMPILE_OPTIONS "-O3;-ffp-contract=off"
                            SKIP_PRECOMPILE_HEADERS ON)

# The per-pixel loops of the image engine's own kernels are written to vectorise; they get the
# optimisation level that does it in every build type.
set_source_files_properties(${KAVRI_SRC}/ImageEngine/NoiseReduction.cpp ${KAVRI_SRC}/ImageEngine/LutCube.cpp
                            PROPERTIES COMPILE_OPTIONS "-O3")

# And for the resampling of the on-device models' inputs and answers: whole rows of integer sums.
set_source_files_properties(${KAVRI_SRC}/LocalAI/OwnImageResampling.cpp PROPERTIES COMPILE_OPTIONS "-O3")
# The same for the 8-bit encoding of the platform's bitmaps and its colour filters.
set_source_files_properties(${KAVRI_SRC}/Platform/Imaging/ImageContext.cpp ${KAVRI_SRC}/Platform/Imaging/ColorFilters.cpp
                            PROPERTIES COMPILE_OPTIONS "-O3")
# The straight steps' eight-lane formulas are instantiated in the image graph, always inlined into
# its functions built for 256-bit vectors: no vector crosses a call, so GCC's note on how such
# calls pass vectors does not apply (it cannot be silenced in the source).
set_source_files_properties(${KAVRI_SRC}/Platform/Imaging/Image.cpp PROPERTIES COMPILE_OPTIONS "-Wno-psabi")
# The sound reader's channel peaks (for waveforms) look at every sample of every channel.
set_source_files_properties(${KAVRI_SRC}/Platform/AV/SampleReader.cpp PROPERTIES COMPILE_OPTIONS "-O3")
# And for the advanced colour stages, which run on every pixel of a graded picture. Their loops
# choose between computed values instead of branching; without trapping and errno semantics the
# compiler may turn those choices (and square roots) into vector selects. No contraction into
# fused multiply-adds, so every vector width computes what the narrowest does.
set_source_files_properties(${KAVRI_SRC}/Color/AdvancedColorEngine.cpp PROPERTIES COMPILE_OPTIONS
                            "-O3;-ffp-contract=off;-fno-trapping-math;-fno-math-errno")
# The mask shapes take square roots on every pixel; without errno those loops vectorise.
set_source_files_properties(${KAVRI_SRC}/Masks/MaskEngine.cpp PROPERTIES COMPILE_OPTIONS "-fno-math-errno")
# Its drawing loops are built for every vector width (Highway), without fused multiply-adds so that
# every width draws what the plain loop in double precision draws.
set_source_files_properties(${KAVRI_SRC}/Masks/MaskCoverageKernels.cpp PROPERTIES COMPILE_OPTIONS "-O3;-ffp-contract=off;-fno-math-errno")

# The time stretcher's similarity search is built for every vector width, the widest chosen at
# run time (Highway), without fused multiply-add so that each width gives the plain loop's sums.
set_source_files_properties(${KAVRI_SRC}/Timeline/TimeStretchSearch.cpp PROPERTIES COMPILE_OPTIONS "-O3;-ffp-contract=off"
                            SKIP_PRECOMPILE_HEADERS ON)

# System code never sees Qt: kavri_core links no Qt target, so a Qt include fails to compile.
# Its files are compiled in three groups, each with the header most of them parse precompiled
# once: the store's files with the store's header, the files that work on whole projects with
# the project's, and the rest (records and values, which parse little) with none.
set(kavri_core_groups store project)
set(kavri_core_store_regex "/KavriStudio/(Store|LocalAIJobs)/")
set(kavri_core_store_pch ${KAVRI_SRC}/Store/StudioStore.hpp)
set(kavri_core_project_regex "/KavriStudio/(Model|Timeline|VideoEngine|Export|Documents|InspectorRows|AIEditing|Modules)/")
set(kavri_core_project_pch ${KAVRI_SRC}/Model/StudioProject.hpp)
set(kavri_core_plain_sources ${kavri_core_sources})
set(kavri_core_group_objects "")
foreach(group ${kavri_core_groups})
  set(group_sources ${kavri_core_sources})
  list(FILTER group_sources INCLUDE REGEX "${kavri_core_${group}_regex}")
  list(FILTER kavri_core_plain_sources EXCLUDE REGEX "${kavri_core_${group}_regex}")
  add_library(kavri_core_${group} OBJECT ${group_sources})
  target_include_directories(kavri_core_${group} PUBLIC ${KAVRI_SRC} ${CMAKE_SOURCE_DIR}/csupport)
  target_link_libraries(kavri_core_${group} PUBLIC kavri_platform PRIVATE PkgConfig::SPEEXDSP)
  target_precompile_headers(kavri_core_${group} PRIVATE ${kavri_core_${group}_pch})
  list(APPEND kavri_core_group_objects $<TARGET_OBJECTS:kavri_core_${group}>)
endforeach()
add_library(kavri_core ${kavri_library_kind} ${kavri_core_plain_sources} ${kavri_csupport_sources} ${kavri_core_group_objects})
target_include_directories(kavri_core PUBLIC ${KAVRI_SRC} ${CMAKE_SOURCE_DIR}/csupport)
kavri_library_binding(kavri_core)
target_link_libraries(kavri_core PUBLIC kavri_platform kavri_platform_qt PRIVATE PkgConfig::SPEEXDSP)
if(TARGET kavri_pictures)
  add_dependencies(kavri_core kavri_pictures kavri_vision kavri_media kavri_network)
endif()
# Highway's headers are on the system include path and its one definition only marks Windows
# DLL imports: linked alone, so that no other file's compile line changes.
target_link_libraries(kavri_core PRIVATE $<LINK_ONLY:PkgConfig::HWY>)

# The views parse the store's header nearly everywhere: it is precompiled once for them too. The
# Interface helpers do not include it and skip it, since loading it costs more than they parse.
set(kavri_store_pch ${kavri_core_store_pch})

if(kavri_ui_sources)
  add_library(kavri_ui ${kavri_library_kind} ${kavri_ui_sources})
  kavri_library_binding(kavri_ui)
  target_link_libraries(kavri_ui PUBLIC kavri_core Qt6::Widgets Qt6::Svg Qt6::Gui PRIVATE Qt6::DBus)
  if(XCB_FOUND)
    target_link_libraries(kavri_ui PRIVATE PkgConfig::XCB)
    target_compile_definitions(kavri_ui PRIVATE KAVRI_HAVE_XCB)
  endif()
  set_target_properties(kavri_ui PROPERTIES AUTOMOC ON)
  target_precompile_headers(kavri_ui PRIVATE <QWidget> <QLabel> <QPushButton> <QToolButton> <QMenu> <QVBoxLayout> ${kavri_store_pch})
  set(kavri_interface_sources ${kavri_ui_sources})
  list(FILTER kavri_interface_sources INCLUDE REGEX "/KavriStudio/Platform/Interface/")
  set_source_files_properties(${kavri_interface_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  # Qt's `emit`, `signals` and `slots` macros would clash with the Foundation's Signal::emit.
  target_compile_definitions(kavri_ui PUBLIC QT_NO_KEYWORDS)
  add_dependencies(kavri_ui kavri_resources)
else()
  add_library(kavri_ui INTERFACE)
  target_link_libraries(kavri_ui INTERFACE kavri_core)
endif()

# The executable sits in bin/ beside share/kavri-studio (see Resources.cmake), in the build tree
# as when installed, so the application finds its resources the same way in both.
if(EXISTS ${KAVRI_SRC}/App/main.cpp)
  add_executable(kavri-studio ${KAVRI_SRC}/App/main.cpp)
  target_link_libraries(kavri-studio PRIVATE kavri_ui)
  set(KAVRI_BUILD_NUMBER "1" CACHE STRING "The build number update checks compare with a release's build")
  target_compile_definitions(kavri-studio PRIVATE KAVRI_VERSION="${PROJECT_VERSION}" KAVRI_BUILD_NUMBER=${KAVRI_BUILD_NUMBER})
  set_target_properties(kavri-studio PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  install(TARGETS kavri-studio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(kavri_library_kind STREQUAL "SHARED")
    install(TARGETS kavri_platform kavri_platform_qt kavri_pictures kavri_vision kavri_media kavri_network kavri_core kavri_ui LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endif()

# The application's own objects put every function in a section of its own, so that the
# reachability check's link (Reachability.cmake) can drop, and name, each one main() never reaches.
if(TARGET kavri-studio AND NOT KAVRI_BUILD_FUZZ)
  foreach(target kavri_platform kavri_platform_qt kavri_pictures kavri_vision kavri_media kavri_network kavri_core kavri_core_store
                 kavri_core_project kavri_ui kavri-studio)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(kind ${target} TYPE)
    if(NOT kind STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${target} PRIVATE -ffunction-sections)
    endif()
  endforeach()
endif()

# Update checks: the feed's host (empty turns checks off) and the one host archive links may name.
# Set on the one file that reads them, so that changing them rebuilds nothing else.
set(KAVRI_UPDATE_HOST "" CACHE STRING "Host (and optional :port) of the update feed; empty turns update checks off")
set(KAVRI_UPDATE_DOWNLOAD_HOST "download.kavri.studio" CACHE STRING "The only host an update's archive link may name")
set_source_files_properties(${KAVRI_SRC}/Updates/StudioUpdateFeed.cpp PROPERTIES COMPILE_DEFINITIONS
  "KAVRI_UPDATE_HOST=\"${KAVRI_UPDATE_HOST}\";KAVRI_UPDATE_DOWNLOAD_HOST=\"${KAVRI_UPDATE_DOWNLOAD_HOST}\"")

