# Fails when a folder of KavriStudio/ includes a folder on its own layer or above it, or when system
# code or a platform header includes a Qt header. Run as: cmake -DSRC=<KavriStudio> -P CheckLayering.cmake

# The layers, bottom first. A file may include its own folder and the folders of lower layers;
# folders on one layer do not include each other. Views (files ending View, Panel, Sheet, Overlay
# or Editor in an area folder) stand above all system code: they may include any folder, and
# system code never includes them. The executable's App/main.cpp stands above the views. A new
# folder is placed here before it may hold files.
set(kavri_layers
  "Platform/Foundation"
  "Platform/Dispatch"
  "Platform/AV Platform/Imaging Platform/Text"
  "Platform/Vision"
  "Platform/Interface"
  "Values"
  "Audio Carousel Color Commands Inspector Layers LocalAI Motion Multicam Photo Updates Workspace"
  "Captions Effects Masks Tracking"
  "Retouch"
  "Model"
  "ImageEngine InspectorRows Media"
  "Timeline"
  "VideoEngine"
  "Export"
  "Documents"
  "Store"
  "LocalAIJobs Modules AIEditing"
  "App")

set(kavri_view_regex "(View|Panel|Sheet|Overlay|Editor)\\.(cpp|hpp)$")

set(index 0)
foreach(layer ${kavri_layers})
  string(REPLACE " " ";" folders "${layer}")
  foreach(folder ${folders})
    set(layer_of_${folder} ${index})
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

# The folder a path relative to SRC lies in: Platform/<Module> for platform files, else the first part.
function(kavri_folder_of rel out)
  if(rel MATCHES "^(Platform/[^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(kavri_is_view rel out)
  if((rel MATCHES "${kavri_view_regex}" AND NOT rel MATCHES "^Platform/") OR rel MATCHES "^App/main\\.cpp$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files ${SRC}/*.hpp ${SRC}/*.cpp ${SRC}/*.h)
set(bad "")
set(upward "")
foreach(f ${files})
  file(RELATIVE_PATH rel ${SRC} ${f})
  kavri_folder_of("${rel}" folder)
  kavri_is_view("${rel}" is_view)
  if(NOT DEFINED layer_of_${folder})
    list(APPEND upward "${rel}: folder '${folder}' has no layer; add it to kavri_layers")
    continue()
  endif()
  set(layer ${layer_of_${folder}})
  get_filename_component(dir ${f} DIRECTORY)

  # Includes of our own files, written from KavriStudio/ ("Model/StudioProject.hpp") or from the
  # including file's folder ("StudioProject.hpp", "../Values/Rect.hpp"); anything else is a library.
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*$" "\\1;\\2" parts "${line}")
    list(GET parts 0 quote)
    list(GET parts 1 name)
    set(target "")
    if(quote STREQUAL "\"" AND EXISTS ${dir}/${name} AND NOT IS_DIRECTORY ${dir}/${name})
      get_filename_component(target ${dir}/${name} ABSOLUTE)
    elseif(EXISTS ${SRC}/${name} AND NOT IS_DIRECTORY ${SRC}/${name})
      get_filename_component(target ${SRC}/${name} ABSOLUTE)
    endif()
    if(target STREQUAL "")
      continue()
    endif()
    file(RELATIVE_PATH target_rel ${SRC} ${target})
    if(target_rel MATCHES "^\\.\\./")
      continue()
    endif()
    kavri_folder_of("${target_rel}" target_folder)
    kavri_is_view("${target_rel}" target_is_view)
    if(target_is_view AND NOT is_view)
      list(APPEND upward "${rel}: includes the view ${target_rel}")
      continue()
    endif()
    if(is_view OR target_folder STREQUAL folder)
      continue()
    endif()
    if(NOT DEFINED layer_of_${target_folder})
      list(APPEND upward "${rel}: includes ${target_rel} from '${target_folder}', a folder with no layer")
    elseif(NOT layer_of_${target_folder} LESS layer)
      list(APPEND upward "${rel}: includes ${target_rel}, and '${target_folder}' is not below '${folder}'")
    endif()
  endforeach()

  if(rel MATCHES "^Platform/Interface/" OR rel MATCHES "${kavri_view_regex}" OR rel MATCHES "^App/main\\.cpp$")
    continue()
  endif()
  if(rel MATCHES "^Platform/" AND rel MATCHES "\\.cpp$")
    continue()  # platform implementations may use Qt privately
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]+|Qt[A-Za-z]*/)")
  if(lines)
    list(APPEND bad ${f})
  endif()
endforeach()

set(failures "")
if(upward)
  list(JOIN upward "\n  " text)
  string(APPEND failures "Includes against the folder layers (listed in cmake/CheckLayering.cmake):\n  ${text}\n")
endif()
if(bad)
  list(JOIN bad "\n  " text)
  string(APPEND failures "Qt included outside views and platform implementations:\n  ${text}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "layering ok")
