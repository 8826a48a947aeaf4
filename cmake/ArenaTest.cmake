# arena_test(NAME SOURCES ... [LIBS ...] [GUI] [GTEST] [TIMEOUT s])
#   GTEST: links GoogleTest's main.  GUI: needs a display (ctest runs under xvfb-run);
#   without it the test gets QT_QPA_PLATFORM=offscreen.
set(ARENA_ARTIFACTS_DIR ${CMAKE_BINARY_DIR}/artifacts)
file(MAKE_DIRECTORY ${ARENA_ARTIFACTS_DIR})

function(arena_test name)
  cmake_parse_arguments(T "GUI;GTEST" "TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  if(T_GTEST)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  endif()
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env
    "ARENA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "ARENA_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "ARENA_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    "ARENA_ARTIFACTS_DIR=${ARENA_ARTIFACTS_DIR}"
    "ARENA_MAZES_DIR=${CMAKE_SOURCE_DIR}/mazes"
    "CYCLONEDDS_URI=file://${CMAKE_SOURCE_DIR}/platform/cyclonedds-loopback.xml")
  if(NOT T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
