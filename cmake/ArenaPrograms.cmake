# The programs that the station starts, each by its part in it: the one list that the build
# (the target station_programs), the install, the station's code (the header
# program_names.h, generated from this list) and the tests read. The simulator's and the
# viewers' names are the ones the station's rules give; its clean-up ends them by these names.
#   PART=PROGRAM: PART names the program's constant in program_names.h.
set(ARENA_PROGRAM_PARTS
  station=arena                     # the station itself
  sentinel=station_sentinel         # ends what the station started once it is gone
  sim_server=gzserver               # the simulator: its server (headless runs),
  sim_launcher=gazebo               #   the server with its window,
  sim_window=gzclient               #   the window alone,
  sim_tool=gz                       #   and the command tool (spawn, delete, reset)
  robot_viewer=robotcam_node        # the camera viewers, started from beside the station
  overhead_viewer=overheadcam_node
  evaluation_server=evalserver      # the stand-in evaluation server (tools/start.sh)
  contestant=contestant_mouse)      # the sample contestant behind contest.py and debug.py
# The programs that a group holds, by their parts.
set(arena_simulator_parts sim_server sim_launcher sim_window sim_tool)
set(arena_viewer_parts robot_viewer overhead_viewer)

set(ARENA_STATION_PROGRAMS "")
set(arena_program_constants "")
foreach(entry ${ARENA_PROGRAM_PARTS})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 part)
  list(GET pair 1 program)
  set(arena_program_${part} ${program})
  list(APPEND ARENA_STATION_PROGRAMS ${program})
  string(APPEND arena_program_constants
         "inline constexpr const char* ${part} = \"${program}\";\n")
endforeach()

# A group as program names (`out`) and as the header's list of constants (`out`_CONSTANTS).
function(arena_program_group parts out)
  set(names "")
  set(constants "")
  foreach(part ${${parts}})
    list(APPEND names ${arena_program_${part}})
    list(APPEND constants ${part})
  endforeach()
  list(LENGTH names count)
  string(REPLACE ";" ", " constants "${constants}")
  set(${out} ${names} PARENT_SCOPE)
  set(${out}_COUNT ${count} PARENT_SCOPE)
  set(${out}_CONSTANTS ${constants} PARENT_SCOPE)
endfunction()
arena_program_group(arena_simulator_parts ARENA_SIMULATOR_PROGRAMS)
arena_program_group(arena_viewer_parts ARENA_VIEWER_PROGRAMS)
list(LENGTH ARENA_STATION_PROGRAMS ARENA_STATION_PROGRAMS_COUNT)
string(REPLACE ";" "\", \"" arena_station_program_texts "${ARENA_STATION_PROGRAMS}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/program_names.h.in
               ${CMAKE_BINARY_DIR}/generated/program_names/program_names.h @ONLY)
add_library(program_names INTERFACE)
target_include_directories(program_names INTERFACE ${CMAKE_BINARY_DIR}/generated)

# Called once every folder is added: each program of the list is a target of the build.
function(arena_check_station_programs)
  foreach(program ${ARENA_STATION_PROGRAMS})
    if(NOT TARGET ${program})
      message(FATAL_ERROR "cmake/ArenaPrograms.cmake names the program ${program}, but no "
                          "folder builds it: add its add_executable, or take it off the list")
    endif()
  endforeach()
endfunction()
