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

# The companion object library comes with the package as tovarin::qvtools.
if(NOT EXISTS ${WORK_DIR}/prefix/lib/libqvtools.so)
  message(FATAL_ERROR "the SDK installed no libqvtools.so")
endif()
file(WRITE ${WORK_DIR}/objects/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(objects LANGUAGES C)
find_package(tovarin REQUIRED)
add_library(objects MODULE objects.c)
target_link_libraries(objects PRIVATE tovarin::sdk tovarin::qvtools)
")
file(WRITE ${WORK_DIR}/objects/objects.c "#include \"tovarin/qvtools.h\"
#include \"tovarin/sdk.h\"
int MakeNull(QVObject** slot) { return QV_ObjectAdd(slot, QV_TYPE_NULL); }
")
run(${CMAKE_COMMAND} -S ${WORK_DIR}/objects -B ${WORK_DIR}/objects/build -G Ninja
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_C_FLAGS=-Werror)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/objects/build)
execute_process(COMMAND readelf -d ${WORK_DIR}/objects/build/libobjects.so OUTPUT_VARIABLE needed)
if(NOT needed MATCHES "libqvtools.so")
  message(FATAL_ERROR "a module linking tovarin::qvtools does not need libqvtools.so:\n${needed}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
