# `cmake --install build --prefix P` makes P a project folder that the station starts from:
# the programs and their libraries in P/bin and P/lib, and beside them what the station and
# the launcher read from the project folder (settings, pictures, models, worlds, mazes, the
# sample contestant's scripts). Start it there: cd P && bin/arena NAME

# Every program and shared library below `dir`, leaving out the tests and their helpers and
# the targets that install themselves elsewhere (property ARENA_INSTALLED_APART).
function(arena_installable_targets dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(apart ${t} ARENA_INSTALLED_APART)
    if((type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY") AND NOT apart)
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

arena_installable_targets(${CMAKE_SOURCE_DIR} arena_programs)
install(TARGETS ${arena_programs}
  RUNTIME DESTINATION bin
  LIBRARY DESTINATION lib)

install(FILES config.ini contest.py debug.py requirements.txt README.md LICENSE
  DESTINATION .)
install(FILES platform/cyclonedds-loopback.xml DESTINATION platform)
install(DIRECTORY statics models mazes DESTINATION .)
install(DIRECTORY world/ DESTINATION world FILES_MATCHING PATTERN "*.world" PATTERN "levels.txt")
# The launcher starts the installed station program.
install(CODE "
  file(READ \"${CMAKE_SOURCE_DIR}/launcher.ini\" text)
  string(REPLACE \"station = build/bin/arena\" \"station = bin/arena\" text \"\${text}\")
  file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/launcher.ini\" \"\${text}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/launcher.ini\")")
