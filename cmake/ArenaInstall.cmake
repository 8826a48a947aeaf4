# `cmake --install build --prefix P` makes P a project folder that the station starts from:
# the programs and their libraries in P/bin and P/lib, and beside them what the station and
# the launcher read from the project folder (settings, pictures, models, worlds, mazes, the
# sample contestant's scripts). Start it there: cd P && bin/arena NAME

# Every program and shared library below `dir`, leaving out the tests and their helpers.
function(arena_installable_targets dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    if(NOT sub MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
      arena_installable_targets(${sub} more)
      list(APPEND found ${more})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# First, before anything is copied: the station and the programs it starts must be built (a
# station-only build, as tools/start.sh makes, is enough).
set(arena_station_files "")
foreach(t ${ARENA_STATION_PROGRAMS})
  string(APPEND arena_station_files " \"$<TARGET_FILE:${t}>\"")
endforeach()
install(CODE "
  set(missing \"\")
  foreach(file${arena_station_files})
    if(NOT EXISTS \"\${file}\")
      list(APPEND missing \"\${file}\")
    endif()
  endforeach()
  if(missing)
    string(REPLACE \";\" \"\n  \" missing \"\${missing}\")
    message(FATAL_ERROR \"The station's programs are not built:\n  \${missing}\n\"
      \"Build them first (bash tools/build.sh station_programs, or bash tools/build.sh for \"
      \"everything), then install again. Nothing was installed.\")
  endif()")

# Every other program or library is installed when it was built: after a station-only build
# the prefix holds the station, the programs it starts and their libraries; the install says
# which programs it left out.
arena_installable_targets(${CMAKE_SOURCE_DIR} arena_programs)
set(arena_optional_files "")
foreach(t ${arena_programs})
  get_target_property(folder ${t} ARENA_INSTALL_FOLDER)
  if(NOT folder)
    set(folder bin)
  endif()
  install(TARGETS ${t} OPTIONAL RUNTIME DESTINATION ${folder} LIBRARY DESTINATION lib)
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "EXECUTABLE" AND NOT t IN_LIST ARENA_STATION_PROGRAMS)
    string(APPEND arena_optional_files " \"$<TARGET_FILE:${t}>\"")
  endif()
endforeach()
install(CODE "
  set(left_out \"\")
  foreach(file${arena_optional_files})
    if(NOT EXISTS \"\${file}\")
      get_filename_component(name \"\${file}\" NAME)
      list(APPEND left_out \"\${name}\")
    endif()
  endforeach()
  if(left_out)
    string(REPLACE \";\" \" \" left_out \"\${left_out}\")
    message(STATUS \"Not built, so not installed: \${left_out} (bash tools/build.sh builds \"
      \"every program; then install again)\")
  endif()")

install(FILES config.ini contest.py debug.py robot_program.py requirements.txt README.md LICENSE
  DESTINATION .)
install(FILES platform/cyclonedds-loopback.xml DESTINATION platform)
install(DIRECTORY statics models mazes docs DESTINATION .)
install(DIRECTORY world/ DESTINATION world FILES_MATCHING PATTERN "*.world" PATTERN "levels.txt")
# The launcher starts the installed station program.
install(CODE "
  file(READ \"${CMAKE_SOURCE_DIR}/launcher.ini\" text)
  string(REPLACE \"station = build/bin/arena\" \"station = bin/arena\" text \"\${text}\")
  file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/launcher.ini\" \"\${text}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/launcher.ini\")")
