# Files the application reads at run time live in KavriStudio/<Area>/Resources/ and keep their
# relative paths under share/kavri-studio: copied into the build tree (where the executable and
# the tests find them beside bin/ and tests/) and installed with the application.
include(GNUInstallDirs)
set(KAVRI_RESOURCE_DIR ${CMAKE_BINARY_DIR}/share/kavri-studio)

file(GLOB_RECURSE kavri_resource_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/KavriStudio/*/Resources/*)
# Python's compiled files, left beside the worker scripts when they were run from the checkout.
list(FILTER kavri_resource_files EXCLUDE REGEX "/__pycache__/")
set(kavri_resource_outputs "")
foreach(f ${kavri_resource_files})
  string(REGEX REPLACE "^.*/Resources/" "" rel "${f}")
  get_filename_component(rel_dir "${rel}" DIRECTORY)
  add_custom_command(OUTPUT ${KAVRI_RESOURCE_DIR}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${KAVRI_RESOURCE_DIR}/${rel}
    DEPENDS ${f} VERBATIM)
  list(APPEND kavri_resource_outputs ${KAVRI_RESOURCE_DIR}/${rel})
  install(FILES ${f} DESTINATION ${CMAKE_INSTALL_DATADIR}/kavri-studio/${rel_dir})
endforeach()
add_custom_target(kavri_resources ALL DEPENDS ${kavri_resource_outputs})

# The desktop entry and its icon (the brand picture) for application menus and file managers.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/kavri-studio.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/KavriStudio/App/Resources/KavriMoon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME kavri-studio.svg)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/kavri-studio-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME kavri-studio.xml)
