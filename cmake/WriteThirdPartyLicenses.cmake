# Writes the licence resource from the manifest made by ThirdPartyLicenses.cmake:
#   cmake -DMANIFEST=<manifest> -DOUTPUT=<resource> -P WriteThirdPartyLicenses.cmake
#
# The resource is plain UTF-8 text. Each component opens with a line "%%KAVRI-COMPONENT%% <name>",
# followed by one line "%%KAVRI-PACKAGE%% <package> <version>" per Debian package it comes from,
# then the line "%%KAVRI-TEXT%%" and the package's copyright file. A component whose packages carry
# the same text (FFmpeg's five libraries, OpenCV's modules) holds it once.
cmake_minimum_required(VERSION 3.25)
include(${MANIFEST})

set(marker "%%KAVRI-")
set(out "")
foreach(id ${KAVRI_COMPONENTS})
  string(APPEND out "%%KAVRI-COMPONENT%% ${KAVRI_COMPONENT_NAME_${id}}\n")
  set(texts "")
  set(hashes "")
  foreach(entry ${KAVRI_COMPONENT_PACKAGES_${id}})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 package)
    list(GET fields 1 version)
    list(GET fields 2 copyright)
    string(APPEND out "%%KAVRI-PACKAGE%% ${package} ${version}\n")
    file(READ "${copyright}" text)
    string(FIND "${text}" "${marker}" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${copyright} holds the resource's marker ${marker}.")
    endif()
    string(SHA256 hash "${text}")
    if(NOT hash IN_LIST hashes)
      list(APPEND hashes ${hash})
      if(NOT text MATCHES "\n$")
        string(APPEND text "\n")
      endif()
      string(APPEND texts "${text}")
    endif()
  endforeach()
  string(APPEND out "%%KAVRI-TEXT%%\n${texts}")
endforeach()

# Written only when it changes, so that the resource compiler does not run again for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL out)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${out}")
