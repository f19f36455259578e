# The reachability check: the application's objects are linked once more, alone (no library
# beside them, unresolved symbols ignored) and with --gc-sections, so that the linker names every
# function section nothing from main() reaches. scripts/reachability.py lists the out-of-line
# functions of KavriStudio/ among them after each build of the application, and the
# `reachability` test fails on any that tests/reachability/unreached-on-purpose.txt does not list.
# The exported C functions (csupport/) are entry points for other programs and are not linked in.
if(NOT TARGET kavri-studio OR KAVRI_BUILD_FUZZ)
  return()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(kavri_reachability_dir ${CMAKE_BINARY_DIR}/reachability)
# The modules the platform loads on first use are linked in as well: the platform's weak reference
# to each module's entry point then reaches the module's functions, as loading it does.
set(kavri_reachability_targets kavri_platform kavri_platform_qt kavri_core kavri_core_store kavri_core_project kavri_ui kavri-studio)
foreach(module kavri_pictures kavri_vision kavri_media kavri_network)
  if(TARGET ${module})
    list(APPEND kavri_reachability_targets ${module})
  endif()
endforeach()
set(kavri_reachability_objects "")
foreach(target ${kavri_reachability_targets})
  list(APPEND kavri_reachability_objects "$<TARGET_OBJECTS:${target}>")
endforeach()
file(GENERATE OUTPUT ${kavri_reachability_dir}/objects.txt CONTENT
  "$<JOIN:$<FILTER:${kavri_reachability_objects},EXCLUDE,/csupport/>,\n>\n")
set(kavri_reachability_link_flags "")
if(KAVRI_MOLD)
  set(kavri_reachability_link_flags --link-flag=-fuse-ld=mold)
endif()
add_custom_command(OUTPUT ${kavri_reachability_dir}/unreached.txt
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/reachability.py list
          --objects ${kavri_reachability_dir}/objects.txt --compiler ${CMAKE_CXX_COMPILER}
          ${kavri_reachability_link_flags} --output ${kavri_reachability_dir}/unreached.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/reachability.py ${kavri_reachability_targets}
          $<TARGET_FILE:kavri_platform> $<TARGET_FILE:kavri_core> $<TARGET_FILE:kavri_ui> $<TARGET_FILE:kavri-studio>
  COMMENT "Listing the functions no path from main() reaches"
  VERBATIM)
add_custom_target(kavri_reachability ALL DEPENDS ${kavri_reachability_dir}/unreached.txt)

add_test(NAME reachability
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/reachability.py check
          --list ${kavri_reachability_dir}/unreached.txt
          --allowed ${CMAKE_SOURCE_DIR}/tests/reachability/unreached-on-purpose.txt --root ${CMAKE_SOURCE_DIR})
