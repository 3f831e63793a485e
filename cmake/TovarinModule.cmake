# tovarin_add_module(NAME FOLDER SOURCES...)
# Builds a workspace module as a shared object named NAME.so into the module folder FOLDER
# ("Modes", "Handlers", "Flibs", ...) beside tovarin.p.
function(tovarin_add_module name folder)
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE tovarin_sdk tovarin_warnings)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${TOVARIN_MODULE_DIR}/${folder}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
endfunction()
