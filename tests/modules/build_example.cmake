# Installs the module SDK from BUILD_DIR into WORK_DIR/prefix, then configures and builds the
# example at EXAMPLE_DIR against it, as a module author outside the tree would, and checks that
# the module exports its entry point.
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --component sdk --prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/build -G Ninja
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_C_FLAGS=-Werror)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

set(module ${WORK_DIR}/build/hello_mode.so)
if(NOT EXISTS ${module})
  message(FATAL_ERROR "the example built no ${module}")
endif()
execute_process(COMMAND nm -D --defined-only ${module} OUTPUT_VARIABLE symbols)
if(NOT symbols MATCHES "T InitMode")
  message(FATAL_ERROR "hello_mode.so does not export InitMode:\n${symbols}")
endif()
