# The layers point down: src/platform/ includes no game header, and src/app/
# makes no GL or SDL calls of its own (the window lives in src/platform/sdl/).
#   cmake -DSRC=<source>/src -P CheckLayers.cmake
set(problems "")

file(GLOB_RECURSE platform_files "${SRC}/platform/*.h" "${SRC}/platform/*.cpp")
foreach(f IN LISTS platform_files)
  file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"(app|core|runner|ui|audio|camera|tools|level_objects)/")
  foreach(h IN LISTS hits)
    string(APPEND problems "${f}: a game header in the engine layer: ${h}\n")
  endforeach()
endforeach()

file(GLOB_RECURSE app_files "${SRC}/app/*.h" "${SRC}/app/*.cpp")
foreach(f IN LISTS app_files)
  file(STRINGS "${f}" hits REGEX "(#[ \t]*include[ \t]*<(GLES[0-9]*|GL|EGL|SDL2?)/)|([^A-Za-z_]gl[A-Z][A-Za-z0-9]*\\()")
  foreach(h IN LISTS hits)
    string(APPEND problems "${f}: GL or SDL in the app: ${h}\n")
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "layers: ${SRC}/platform includes no game header; ${SRC}/app makes no GL calls")
