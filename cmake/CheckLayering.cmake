# Fails when a folder of KavriStudio/ includes a folder on its own layer or above it, or when system
# code or a platform header includes a Qt header. Run as: cmake -DSRC=<KavriStudio> -P CheckLayering.cmake

# The layers, bottom first. A file may include its own folder and the folders of lower layers;
# folders on one layer do not include each other. The views of an area live in Views/<Area>/: all of
# Views/ stands above every system folder, and one area's views may include another's (that no two
# files include each other, directly or round a circle, scripts/include-cycles.py checks). App/, the
# executable with its windows, stands above the views. A new folder is placed here before it may
# hold files; Views/<Area> is for an area that is placed here.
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
  "Speech"
  "Views"
  "App")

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
  if(rel MATCHES "^((Platform|Views)/[^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The layer of a folder, or "" for none: Views/<Area> of an area that has a layer stands on Views'.
function(kavri_layer_of folder out)
  set(${out} "" PARENT_SCOPE)
  if(folder MATCHES "^Views/(.+)$")
    set(area "${CMAKE_MATCH_1}")
    if(DEFINED layer_of_${area} AND NOT area MATCHES "^(Views|App|Platform/.*)$")
      set(${out} ${layer_of_Views} PARENT_SCOPE)
    endif()
  elseif(DEFINED layer_of_${folder} AND NOT folder STREQUAL "Views")
    set(${out} ${layer_of_${folder}} PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files ${SRC}/*.hpp ${SRC}/*.cpp ${SRC}/*.h)
set(bad "")
set(upward "")
foreach(f ${files})
  file(RELATIVE_PATH rel ${SRC} ${f})
  kavri_folder_of("${rel}" folder)
  kavri_layer_of("${folder}" layer)
  if(layer STREQUAL "")
    list(APPEND upward "${rel}: folder '${folder}' has no layer; add it to kavri_layers")
    continue()
  endif()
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
    if(target_folder STREQUAL folder)
      continue()
    endif()
    kavri_layer_of("${target_folder}" target_layer)
    if(target_layer STREQUAL "")
      list(APPEND upward "${rel}: includes ${target_rel} from '${target_folder}', a folder with no layer")
    elseif(target_layer EQUAL layer AND layer EQUAL layer_of_Views)
      continue()  # one area's views may use another's
    elseif(NOT target_layer LESS layer)
      list(APPEND upward "${rel}: includes ${target_rel}, and '${target_folder}' is not below '${folder}'")
    endif()
  endforeach()

  if(rel MATCHES "^(Platform/Interface|Views|App)/")
    continue()  # views and windows are Qt Widgets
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
  string(APPEND failures "Qt included outside views, windows and platform implementations:\n  ${text}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "layering ok")
