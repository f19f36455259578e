# Runs cmake/CheckLayering.cmake over small trees made here: each wrong include must be refused
# with the file named, and a tree that keeps to the layers must pass.
# Run as: cmake -DCHECK=<CheckLayering.cmake> -DWORK=<scratch folder> -P CheckLayeringTest.cmake

set(failures "")

# kavri_case(<name> <pass|fail> <text the refusal names, or ""> <path> <content> [<path> <content>]...)
# Every tree also holds Values/Point.hpp, Motion/Curve.hpp and Model/Thing.hpp, each including
# only what lies below it.
function(kavri_case name expect needle)
  set(root ${WORK}/${name}/KavriStudio)
  file(REMOVE_RECURSE ${WORK}/${name})
  file(WRITE ${root}/Values/Point.hpp "#pragma once\n")
  file(WRITE ${root}/Motion/Curve.hpp "#include \"Values/Point.hpp\"\n")
  file(WRITE ${root}/Model/Thing.hpp "#include \"Motion/Curve.hpp\"\n#include <vector>\n")
  set(files ${ARGN})
  while(files)
    list(POP_FRONT files path content)
    file(WRITE ${root}/${path} "${content}\n")
  endwhile()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${root} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out} ${err}")
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    set(failures "${failures}\n${name}: refused a tree that keeps to the layers: ${said}" PARENT_SCOPE)
  elseif(expect STREQUAL "fail" AND rc EQUAL 0)
    set(failures "${failures}\n${name}: passed, but it must be refused" PARENT_SCOPE)
  elseif(expect STREQUAL "fail")
    string(FIND "${said}" "${needle}" at)
    if(at EQUAL -1)
      set(failures "${failures}\n${name}: refused without naming '${needle}': ${said}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

kavri_case(upward_include fail "Values/Point.hpp: includes Model/Thing.hpp"
  Values/Point.hpp "#include \"Model/Thing.hpp\"")
kavri_case(upward_include_from_a_source fail "Motion/Curve.cpp: includes Model/Thing.hpp"
  Motion/Curve.cpp "#include \"Motion/Curve.hpp\"\n\n#include \"Model/Thing.hpp\"")
kavri_case(upward_include_relative fail "Values/Point.hpp: includes Model/Thing.hpp"
  Values/Point.hpp "#include \"../Model/Thing.hpp\"")
kavri_case(upward_include_in_angle_brackets fail "Values/Point.hpp: includes Model/Thing.hpp"
  Values/Point.hpp "  #  include <Model/Thing.hpp>")
kavri_case(same_layer_include fail "Color/Grade.hpp: includes Motion/Curve.hpp"
  Color/Grade.hpp "#include \"Motion/Curve.hpp\"")
kavri_case(platform_module_upward fail "Platform/Foundation/Id.hpp: includes Platform/Dispatch/Queue.hpp"
  Platform/Dispatch/Queue.hpp "#pragma once"
  Platform/Foundation/Id.hpp "#include \"Platform/Dispatch/Queue.hpp\"")
kavri_case(platform_includes_an_area fail "Platform/Imaging/Image.hpp: includes Values/Point.hpp"
  Platform/Imaging/Image.hpp "#include \"Values/Point.hpp\"")
kavri_case(folder_without_a_layer fail "Gadgets/Gadget.hpp: folder 'Gadgets' has no layer"
  Gadgets/Gadget.hpp "#include \"Model/Thing.hpp\"")
kavri_case(system_code_includes_a_view fail "Model/Thing.cpp: includes Views/Color/ColorPanel.hpp, and 'Views/Color' is not below 'Model'"
  Views/Color/ColorPanel.hpp "#include \"Store/StudioStore.hpp\""
  Store/StudioStore.hpp "#include \"Model/Thing.hpp\""
  Model/Thing.cpp "#include \"Views/Color/ColorPanel.hpp\"")
kavri_case(view_includes_the_app fail "Views/Color/ColorPanel.cpp: includes App/Window.hpp"
  App/Window.hpp "#pragma once"
  Views/Color/ColorPanel.cpp "#include \"App/Window.hpp\"")
kavri_case(views_of_an_area_without_a_layer fail "Views/Gadgets/GadgetView.hpp: folder 'Views/Gadgets' has no layer"
  Views/Gadgets/GadgetView.hpp "#include \"Model/Thing.hpp\"")
kavri_case(a_view_beside_the_records fail "Model/ThingView.hpp"
  Model/ThingView.hpp "#include <QWidget>")
kavri_case(qt_in_system_code fail "Model/Thing.hpp"
  Model/Thing.hpp "#include <QString>")

kavri_case(kept_layers pass ""
  Platform/Foundation/Id.hpp "#include <string>"
  Platform/Dispatch/Queue.hpp "#include \"Platform/Foundation/Id.hpp\""
  Platform/AV/Player.hpp "#include \"Platform/Dispatch/Queue.hpp\""
  Platform/AV/Player.cpp "#include \"Platform/AV/Player.hpp\"\n#include <QAudioSink>"
  Platform/Vision/Faces.hpp "#include \"Platform/Imaging/Image.hpp\""
  Platform/Imaging/Image.hpp "#include \"Platform/Foundation/Id.hpp\""
  Values/Rect.hpp "#include \"Point.hpp\"\n#include \"Platform/Foundation/Id.hpp\""
  Masks/Mask.hpp "#include \"Motion/Curve.hpp\"\n#include \"Platform/Vision/Faces.hpp\""
  Model/Project.hpp "#include \"Model/Thing.hpp\"\n#include \"Masks/Mask.hpp\"\n#include \"Values/Rect.hpp\""
  Store/StudioStore.hpp "#include \"Model/Project.hpp\""
  Views/Color/ColorPanel.cpp "#include \"Store/StudioStore.hpp\"\n#include <QWidget>"
  Views/Color/ColorPanel.hpp "#include \"Store/StudioStore.hpp\""
  Views/Masks/MaskPanel.cpp "#include \"Views/Color/ColorPanel.hpp\"\n#include \"Masks/Mask.hpp\""
  App/Window.cpp "#include \"Views/Masks/MaskPanel.hpp\"\n#include <QMainWindow>"
  App/main.cpp "#include \"App/Window.hpp\"\n#include <QApplication>"
  App/Window.hpp "#include \"Views/Color/ColorPanel.hpp\"")

# The cycle script over small trees: what it must find, and a tree without cycles.
function(kavri_cycle_case name expect needle)
  set(root ${WORK}/${name}/KavriStudio)
  file(REMOVE_RECURSE ${WORK}/${name})
  set(files ${ARGN})
  while(files)
    list(POP_FRONT files path content)
    file(WRITE ${root}/${path} "${content}\n")
  endwhile()
  execute_process(COMMAND ${PYTHON} ${CYCLES} ${root}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out} ${err}")
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    set(failures "${failures}\n${name}: found a cycle where there is none: ${said}" PARENT_SCOPE)
  elseif(expect STREQUAL "fail")
    string(FIND "${said}" "${needle}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      set(failures "${failures}\n${name}: expected '${needle}' and a failure, got ${rc}: ${said}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

kavri_cycle_case(two_views_include_each_other fail "files in include cycles: 2"
  Views/Masks/MaskPanel.hpp "#include \"Views/Color/ColorPanel.hpp\""
  Views/Color/ColorPanel.hpp "#include \"Views/Masks/MaskPanel.hpp\"")
kavri_cycle_case(three_files_round_a_circle fail "Model/A.hpp <-> Model/B.hpp <-> Model/C.hpp"
  Model/A.hpp "#include \"B.hpp\""
  Model/B.hpp "#include \"Model/C.hpp\""
  Model/C.hpp "#include \"A.hpp\"")
kavri_cycle_case(view_folders_round_a_circle fail "folders in include cycles: 2"
  Views/Masks/MaskPanel.cpp "#include \"Views/Color/ColorPanel.hpp\""
  Views/Color/ColorPanel.hpp "#pragma once"
  Views/Color/ColorPanel.cpp "#include \"Views/Masks/MaskPanel.hpp\""
  Views/Masks/MaskPanel.hpp "#pragma once")
kavri_cycle_case(no_cycles pass ""
  Views/Masks/MaskPanel.cpp "#include \"MaskPanel.hpp\"\n#include \"Views/Color/ColorPanel.hpp\""
  Views/Masks/MaskPanel.hpp "#include \"Model/A.hpp\""
  Views/Color/ColorPanel.hpp "#include \"Model/A.hpp\""
  Model/A.hpp "#include <vector>")

if(failures)
  message(FATAL_ERROR "The layering check went wrong:${failures}")
endif()
message(STATUS "layering check cases ok")
