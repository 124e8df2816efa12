# Installs the build into PREFIX and plays the installed headless game from a
# folder with no content of its own.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(f bin/stackdash-headless share/stackdash/content/scene.json share/applications/stackdash.desktop
          share/icons/hicolor/scalable/apps/stackdash.svg)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

set(elsewhere "${PREFIX}/elsewhere")
file(MAKE_DIRECTORY "${elsewhere}")
execute_process(COMMAND "${PREFIX}/bin/stackdash-headless" --headless --frames 30 --seed 1
                  --save-dir "${elsewhere}/save"
                WORKING_DIRECTORY "${elsewhere}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game did not run: ${rc} ${err}")
endif()

# The content it found is the installed one: a file that only the installed
# folder holds validates from there.
file(COPY_FILE "${PREFIX}/share/stackdash/content/levels/level0.json"
     "${PREFIX}/share/stackdash/content/levels/only-installed.json")
execute_process(COMMAND "${PREFIX}/bin/stackdash-headless" validate levels/only-installed.json
                WORKING_DIRECTORY "${elsewhere}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game does not read its installed content: ${out}${err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
