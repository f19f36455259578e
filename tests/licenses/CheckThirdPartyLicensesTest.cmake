# Runs the licence check and the licence resource writer on small cases made here: a library linked
# without a licence entry must stop configuring with its name, a listed one must pass, and the
# writer must keep each component's packages and one copy of a text its packages share.
# Run as: cmake -DCHECK=<ThirdPartyLicenseCheck.cmake> -DWRITER=<WriteThirdPartyLicenses.cmake>
#               -DWORK=<scratch folder> -P CheckThirdPartyLicensesTest.cmake

set(failures "")

# kavri_link_case(<name> <pass|fail> <text the refusal names, or ""> <link items of the application>...)
# The case's project lists Fake::listed and /usr/lib/libfake.so as licensed.
function(kavri_link_case name expect needle)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  list(JOIN ARGN " " links)
  file(WRITE ${root}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(licence_case NONE)
include(${CHECK})
foreach(name Fake::listed Fake::unlisted Threads::Threads)
  add_library(\${name} INTERFACE IMPORTED)
endforeach()
add_library(kavri_inner INTERFACE)
add_library(kavri_app INTERFACE)
target_link_libraries(kavri_app INTERFACE ${links})
kavri_check_third_party_coverage(\"Fake::listed;/usr/lib/libfake.so\" kavri_app kavri_missing)
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${root} -B ${root}/build
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out} ${err}")
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    set(failures "${failures}\n${name}: refused libraries that are listed: ${said}" PARENT_SCOPE)
  elseif(expect STREQUAL "fail" AND rc EQUAL 0)
    set(failures "${failures}\n${name}: passed, but it must be refused" PARENT_SCOPE)
  elseif(expect STREQUAL "fail")
    string(FIND "${said}" "${needle}" at)
    if(at EQUAL -1)
      set(failures "${failures}\n${name}: refused without naming '${needle}': ${said}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

kavri_link_case(listed_libraries pass "" Fake::listed /usr/lib/libfake.so Threads::Threads kavri_inner)
kavri_link_case(unlisted_target fail "Fake::unlisted (linked by kavri_app)" Fake::listed Fake::unlisted)
kavri_link_case(unlisted_private_link fail "Fake::unlisted (linked by kavri_app)" "$<LINK_ONLY:Fake::unlisted>")
kavri_link_case(unlisted_library_file fail "/usr/lib/libother.so (linked by kavri_app)" /usr/lib/libother.so)

# The writer: two packages of one component with the same text, a second component of its own.
set(root ${WORK}/writer)
file(REMOVE_RECURSE ${root})
file(WRITE ${root}/a/copyright "Format: test\nLicense: LGPL-2.1+\n")
file(WRITE ${root}/b/copyright "Format: test\nLicense: LGPL-2.1+\n")
file(WRITE ${root}/c/copyright "License: MIT")
file(WRITE ${root}/manifest.cmake "set(KAVRI_COMPONENTS \"Lib_A;Lib_C\")
set(KAVRI_COMPONENT_NAME_Lib_A \"Lib A\")
set(KAVRI_COMPONENT_PACKAGES_Lib_A \"liba1|1.0-1|${root}/a/copyright;liba2|1.0-1|${root}/b/copyright\")
set(KAVRI_COMPONENT_NAME_Lib_C \"Lib C (c)\")
set(KAVRI_COMPONENT_PACKAGES_Lib_C \"libc9|2:3~rc1|${root}/c/copyright\")
")
execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${root}/manifest.cmake -DOUTPUT=${root}/out/licenses.txt -P ${WRITER}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
set(expected "%%KAVRI-COMPONENT%% Lib A
%%KAVRI-PACKAGE%% liba1 1.0-1
%%KAVRI-PACKAGE%% liba2 1.0-1
%%KAVRI-TEXT%%
Format: test
License: LGPL-2.1+
%%KAVRI-COMPONENT%% Lib C (c)
%%KAVRI-PACKAGE%% libc9 2:3~rc1
%%KAVRI-TEXT%%
License: MIT
")
if(NOT rc EQUAL 0)
  set(failures "${failures}\nwriter: failed: ${err}")
else()
  file(READ ${root}/out/licenses.txt written)
  if(NOT written STREQUAL expected)
    set(failures "${failures}\nwriter: wrote\n${written}\ninstead of\n${expected}")
  endif()
endif()

# A copyright text holding the resource's own marker would split a component in two: refused.
file(WRITE ${root}/c/copyright "License: MIT\n%%KAVRI-COMPONENT%% forged\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${root}/manifest.cmake -DOUTPUT=${root}/out/clash.txt -P ${WRITER}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR EXISTS ${root}/out/clash.txt)
  set(failures "${failures}\nwriter: accepted a text holding the marker")
endif()

if(failures)
  message(FATAL_ERROR "Licence checks went wrong:${failures}")
endif()
message(STATUS "licence check and writer cases passed")
