#!/usr/bin/env bash
# Sets up the machine, builds, and starts the station in the project folder.
#   tools/start.sh USERNAME
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: tools/start.sh USERNAME" >&2
  exit 2
fi

# base_server of a settings file, without trailing slashes ("" when it cannot be read: the
# station then says why).
base_of() {
  { sed -n 's/^base_server[[:space:]]*[=:][[:space:]]*//p' "$1" 2>/dev/null || true; } |
    head -n 1 | sed 's/[[:space:]]*$//; s:/*$::'
}
base=$(base_of config.ini)

# A stand-in evaluation server serves its own station only. Where a station of another project
# folder of this machine sends to the same stand-in address, a stand-in started here would take
# that station's records into this folder's data, and one that it started would take this
# one's: the start stops, saying how to give this folder an address of its own. The stations
# are those that hold a simulator port's lock (station_lock.h: process id and start time, then
# project folder).
if [[ "$base" =~ ^http://127\.0\.0\.1:([0-9]+)$ ]]; then
  next_port=$((BASH_REMATCH[1] + 1))
  lock_dir=${ARENA_TEST_ONLY_LOCK_DIR:-/tmp}
  if [ -z "${ARENA_TEST_ONLY_LOCK_DIR:-}" ] &&
    [[ $(stat -c %A /run/lock 2>/dev/null) =~ ^d.......w[tT]$ ]]; then
    lock_dir=/run/lock
  fi
  here=$(pwd -P)
  for lock in "$lock_dir"/arena-simulator-*.lock; do
    pid="" start="" folder=""
    { read -r pid start && read -r folder; } <"$lock" 2>/dev/null || continue
    [[ "$pid" =~ ^[0-9]+$ ]] && [ -r "/proc/$pid/stat" ] && [ "$folder" != "$here" ] || continue
    if [ -n "$start" ]; then  # the process that has this id now is the station's
      stat_line=$(<"/proc/$pid/stat") || continue
      read -ra fields <<<"${stat_line##*) }"
      [ "${fields[19]:-}" = "$start" ] || continue
    fi
    [ "$(base_of "$folder/config.ini")" = "$base" ] || continue
    echo "start.sh: the station (process $pid) in $folder sends its score records to $base too," \
      "the base_server of config.ini here: a stand-in evaluation server started here would take" \
      "that station's records, and one that it uses would take this station's. Give this" \
      "folder an address of its own, for example:" \
      "sed -i 's|^base_server[[:space:]]*[=:].*|base_server = http://127.0.0.1:$next_port|'" \
      "config.ini, then start again." >&2
    exit 1
  done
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
