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
file(GENERATE OUTPUT ${kavri_reachability_dir}/objects.txt CONTENT
  "$<JOIN:$<FILTER:$<TARGET_OBJECTS:kavri_platform>;$<TARGET_OBJECTS:kavri_core>;$<TARGET_OBJECTS:kavri_core_store>;$<TARGET_OBJECTS:kavri_core_project>;$<TARGET_OBJECTS:kavri_ui>;$<TARGET_OBJECTS:kavri-studio>,EXCLUDE,/csupport/>,\n>\n")
set(kavri_reachability_link_flags "")
if(KAVRI_MOLD)
  set(kavri_reachability_link_flags --link-flag=-fuse-ld=mold)
endif()
add_custom_command(OUTPUT ${kavri_reachability_dir}/unreached.txt
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/reachability.py list
          --objects ${kavri_reachability_dir}/objects.txt --compiler ${CMAKE_CXX_COMPILER}
          ${kavri_reachability_link_flags} --output ${kavri_reachability_dir}/unreached.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/reachability.py $<TARGET_FILE:kavri_platform> $<TARGET_FILE:kavri_core>
          $<TARGET_FILE:kavri_ui> $<TARGET_FILE:kavri-studio>
  COMMENT "Listing the functions no path from main() reaches"
  VERBATIM)
add_custom_target(kavri_reachability ALL DEPENDS ${kavri_reachability_dir}/unreached.txt)

add_test(NAME reachability
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/reachability.py check
          --list ${kavri_reachability_dir}/unreached.txt
          --allowed ${CMAKE_SOURCE_DIR}/tests/reachability/unreached-on-purpose.txt --root ${CMAKE_SOURCE_DIR})
