# The reachability check: the application's sources are compiled once more for it alone, without
# optimisation and without inlining, so that every call the source writes is a call in the objects.
# Those objects are linked alone (no library beside them, unresolved symbols ignored) and with
# --gc-sections, so that the linker names every function section nothing from main() reaches.
# scripts/reachability.py lists the out-of-line functions of KavriStudio/ among them after each
# build, and the `reachability` test fails on any that tests/reachability/unreached-on-purpose.txt
# does not list. The exported C functions (csupport/) are entry points for other programs and are
# not linked in.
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
# Each target's sources again, as an object library with the target's include paths, definitions,
# options, precompiled headers and Qt meta-objects, and then -O0 -fno-inline: optimised objects call
# nothing the compiler inlined at every call, so the link alone would count such a function unreached.
# The few files that ask for -O3 still get it (their options come last), but neither inline nor
# clone nor fold functions, so that each keeps its own name and section. No debug info and no
# warnings: the application's build has them already.
set(kavri_reachability_compile_options -O0 -fno-inline
    $<$<CXX_COMPILER_ID:GNU>:-fno-ipa-cp$<SEMICOLON>-fno-ipa-sra$<SEMICOLON>-fno-partial-inlining$<SEMICOLON>-fno-ipa-icf> -g0 -w)
set(kavri_reachability_objects "")
set(kavri_reachability_object_targets "")
foreach(target ${kavri_reachability_targets})
  get_target_property(sources ${target} SOURCES)
  # Another target's objects (the core's groups) come with that target; csupport/ is left out.
  list(FILTER sources EXCLUDE REGEX "^\\$<")
  list(FILTER sources EXCLUDE REGEX "/csupport/")
  string(REPLACE "-" "_" name "${target}")
  set(copy ${name}_unoptimised)
  add_library(${copy} OBJECT ${sources})
  # The target's include paths, definitions and options with those its libraries give it, read
  # from the target: the copy links nothing, so it waits for no library to be built.
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS)
    set_property(TARGET ${copy} PROPERTY ${property} "$<TARGET_PROPERTY:${target},${property}>")
  endforeach()
  set_property(TARGET ${copy} PROPERTY COMPILE_OPTIONS "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>"
               ${kavri_reachability_compile_options})
  get_target_property(headers ${target} PRECOMPILE_HEADERS)
  if(headers)
    set_property(TARGET ${copy} PROPERTY PRECOMPILE_HEADERS "${headers}")
  endif()
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    # Its meta-objects need its sources and Qt's moc only.
    set_target_properties(${copy} PROPERTIES AUTOMOC ON AUTOGEN_ORIGIN_DEPENDS OFF)
    target_link_libraries(${copy} PRIVATE Qt6::Core)
  endif()
  list(APPEND kavri_reachability_objects "$<TARGET_OBJECTS:${copy}>")
  list(APPEND kavri_reachability_object_targets ${copy})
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
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/reachability.py ${kavri_reachability_object_targets}
          ${kavri_reachability_objects}
  COMMENT "Listing the functions no path from main() reaches"
  VERBATIM)
add_custom_target(kavri_reachability ALL DEPENDS ${kavri_reachability_dir}/unreached.txt)

add_test(NAME reachability
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/reachability.py check
          --list ${kavri_reachability_dir}/unreached.txt
          --allowed ${CMAKE_SOURCE_DIR}/tests/reachability/unreached-on-purpose.txt --root ${CMAKE_SOURCE_DIR})
