# Runs PROGRAM --version and --help in an empty home without a display: both must end
# with 0, print the expected text, and leave the home empty.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(env ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=NORVALE_SETTINGS_FILE
  HOME=${WORK} XDG_CONFIG_HOME=${WORK}/config XDG_DATA_HOME=${WORK}/data XDG_RUNTIME_DIR=${WORK})

function(expect argument pattern)
  execute_process(COMMAND ${env} ${PROGRAM} ${argument}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${NAME} ${argument} ended with ${code}\n${out}${err}")
  endif()
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "${NAME} ${argument} printed\n${out}\nexpected to match ${pattern}")
  endif()
endfunction()

expect(--version "^${NAME} ${VERSION_RE}\n$")
expect(--help "[Uu]sage:.*--version")
file(GLOB left RELATIVE ${WORK} ${WORK}/*)
if(left)
  message(FATAL_ERROR "${NAME} wrote into the home: ${left}")
endif()
