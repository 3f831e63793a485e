# A whole session through the stand-in: the activation loads the bundled modules, the standard
# mode's "SaveConfig" hook writes the settings file when the session ends, and its "LoadConfig"
# hook reports a bad line when the next one starts, loads the other lines, and the session's
# save leaves the bad line out.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(ENV{TEMP} ${WORK_DIR})
set(settings ${WORK_DIR}/tovarin/tovarin.cfg)

function(session)
  execute_process(COMMAND ${STAGE} session --plugin ${PLUGIN} --passes 2
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the session failed (${result}):\n${out}\n${err}")
  endif()
  set(session_err "${err}" PARENT_SCOPE)
endfunction()

session()
if(NOT EXISTS ${settings})
  message(FATAL_ERROR "no settings file was written at the end of the session:\n${session_err}")
endif()
file(READ ${settings} text)
if(NOT text MATCHES "tovarin-settings 1\n" OR NOT text MATCHES "\ndFPS 24\n")
  message(FATAL_ERROR "unexpected settings file:\n${text}")
endif()

file(WRITE ${settings} "tovarin-settings 1\ndFPS lots\niPlay_Mode 1\n")
session()
if(NOT session_err MATCHES "warning: The settings file [^\n]*tovarin.cfg has bad lines: line 2: bad value for dFPS")
  message(FATAL_ERROR "the bad line was not reported:\n${session_err}")
endif()
if(EXISTS ${settings}.damaged)
  message(FATAL_ERROR "the file was renamed away")
endif()
file(READ ${settings} text)
if(NOT text MATCHES "\ndFPS 24\n" OR NOT text MATCHES "\niPlay_Mode 1\n" OR text MATCHES "lots")
  message(FATAL_ERROR "the sound line was not kept or the bad one not dropped:\n${text}")
endif()
