#!/usr/bin/env bash
# Sets up the machine, builds, and starts the station in the project folder.
#   tools/start.sh USERNAME
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: tools/start.sh USERNAME" >&2
  exit 2
fi
bash tools/setup.sh station  # the station's packages (tools/test.sh adds the tests')
bash tools/build.sh --no-tests station_programs  # the station and what it starts

# The station chooses the simulator, its viewers and their DDS settings itself, as it does
# when the launcher starts it.

# The stand-in evaluation server, when the settings point at this machine and nothing listens
# there. The probe has a time limit: a program that holds the port without answering is named
# and left alone (a second server cannot take its port), and the station starts all the same.
server_pid=""
stand_in=""  # the stand-in's address, for the station's window
base=$(sed -n 's/^base_server[[:space:]]*[=:][[:space:]]*//p' config.ini | head -n 1)
if [[ "$base" =~ ^http://127\.0\.0\.1:([0-9]+)$ ]]; then
  port=${BASH_REMATCH[1]}
  probe=0
  said=$(curl -sS -o /dev/null --connect-timeout 2 --max-time 3 "$base/" 2>&1) || probe=$?
  case "$probe" in
    0) echo "evaluation server on $base answers: the station uses it" ;;
    7)
      mkdir -p build/evaldata
      build/bin/evalserver --port "$port" build/evaldata >build/evalserver.log 2>&1 &
      server_pid=$!
      stand_in=$base
      echo "evaluation server stand-in on $base (data in build/evaldata, log build/evalserver.log)"
      ;;
    *)
      if [ "$probe" = 28 ]; then
        found="something listens on $base but did not answer within 3 s"
      else
        found="something on $base did not answer as an evaluation server"
      fi
      echo "start.sh: $found (${said:-curl exit $probe}): the stand-in evaluation server is" \
        "not started on that port, and the station's archive and score calls fail until it" \
        "answers. End the program that holds port $port (ss -ltnp 'sport = :$port' names it)" \
        "or set another port in base_server of config.ini, then start again." >&2
      ;;
  esac
fi
# The server ends within a few seconds of its stop signal, whatever its clients do; one that
# has ended already (its port was taken after all) leaves the script's status as it is.
trap '[ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" || true; }' EXIT

# The station runs as a child that this script waits for, so that SIGINT (Ctrl+C here) and
# SIGTERM (a kill of this script) reach it: it then closes its window and ends the
# simulator and the viewers before it exits. The script ends with the station's status.
# The station's window says when its evaluation server is the stand-in.
ARENA_STAND_IN_SERVER="$stand_in" build/bin/arena "$1" &
station_pid=$!
trap 'kill -TERM "$station_pid" 2>/dev/null' INT TERM
status=0
wait "$station_pid" || status=$?
# A wait that a signal interrupted ends above 128 while the station may still close; once the
# station has ended, one more wait gives its own status.
while [ "$status" -gt 128 ]; do
  running=0
  kill -0 "$station_pid" 2>/dev/null && running=1
  status=0
  wait "$station_pid" || status=$?
  [ "$running" = 1 ] || break
done
exit "$status"
