# arena_test(NAME SOURCES ... [LIBS ...] [ARGS ...] [GUI] [GTEST] [E2E] [DDS] [TIMEOUT s])
#   GTEST: links GoogleTest's main; every case becomes a ctest test of its own
#          (NAME.Suite.Case), run by name with `ctest -R`.
#   GUI:   needs a display (ctest runs under xvfb-run); without it the test gets
#          QT_QPA_PLATFORM=offscreen.
#   E2E:   starts programs of the build.
#   DDS:   opens DDS: runs under dds_domain_run, which gives it a domain id of its own.
# A program with Qt6::Test among its LIBS is a Qt Test program: moc reads its sources (the
# test class, included as NAME.moc).
# Labels, one per test: `bench` (names bench_*), `e2e`, `gui`, else `unit`.
# The cases of one program share its fixtures (folders, processes), so they run one at a time
# (a resource lock named after the program), in parallel with other programs.
include(GoogleTest)

set(ARENA_ARTIFACTS_DIR ${CMAKE_BINARY_DIR}/artifacts)
file(MAKE_DIRECTORY ${ARENA_ARTIFACTS_DIR})

function(arena_test name)
  cmake_parse_arguments(T "GUI;GTEST;E2E;DDS" "TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  if("Qt6::Test" IN_LIST T_LIBS)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  if(T_GTEST)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()

  if(name MATCHES "^bench_")
    set(label bench)
  elseif(T_E2E)
    set(label e2e)
  elseif(T_GUI)
    set(label gui)
  else()
    set(label unit)
  endif()

  # The environment goes in front of the command (as `env NAME=VALUE ...`): ctest runs the
  # test, and GoogleTest's case discovery lists its cases, the same way.
  set(launcher env
    "ARENA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "ARENA_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "ARENA_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    "ARENA_ARTIFACTS_DIR=${ARENA_ARTIFACTS_DIR}"
    "ARENA_MAZES_DIR=${CMAKE_SOURCE_DIR}/mazes"
    "CYCLONEDDS_URI=file://${CMAKE_SOURCE_DIR}/platform/cyclonedds-loopback.xml")
  if(NOT T_GUI)
    list(APPEND launcher "QT_QPA_PLATFORM=offscreen")
  endif()
  if(T_DDS)
    list(APPEND launcher ${CMAKE_BINARY_DIR}/bin/dds_domain_run)
    add_dependencies(${name} dds_domain_run)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")

  set_property(GLOBAL APPEND PROPERTY ARENA_TESTS_${label} ${name})

  if(T_GTEST)
    gtest_discover_tests(${name}
      TEST_PREFIX ${name}.
      EXTRA_ARGS ${T_ARGS}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${label} RESOURCE_LOCK ${name})
  else()
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${label})
  endif()
endfunction()

# One target per label that builds the programs of its tests (after every arena_test), e.g.
# `cmake --build build --target tests_unit`.
function(arena_label_targets)
  foreach(label unit gui e2e bench)
    get_property(programs GLOBAL PROPERTY ARENA_TESTS_${label})
    add_custom_target(tests_${label})
    if(programs)
      add_dependencies(tests_${label} ${programs})
    endif()
  endforeach()
endfunction()
