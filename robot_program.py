"""The robot program behind contest.py and debug.py: contestant_mouse, found beside the
station's own program (the station names that folder in ARENA_PROGRAM_DIR), else in build/bin
or bin beside the scripts (the build tree, an installed project folder), else on PATH.
run() replaces the calling process with it and keeps its command line ("python3 contest.py
..."), so the station's stop by that command line ends it.
"""
import os
import shutil
import sys

PROGRAM = "contestant_mouse"


def candidates(here):
    folders = [os.environ.get("ARENA_PROGRAM_DIR", ""),
               os.path.join(here, "build", "bin"), os.path.join(here, "bin")]
    return [os.path.join(f, PROGRAM) for f in folders if f]


def run(script):
    """Starts the robot program in place of this process; returns a status only on failure.
    `script` is the calling script's file, named in the messages."""
    name = os.path.basename(script)
    looked = candidates(os.path.dirname(os.path.abspath(script)))
    program = next((p for p in looked if os.path.isfile(p) and os.access(p, os.X_OK)), None)
    program = program or shutil.which(PROGRAM)
    if not program:
        sys.stderr.write(
            "%s: the robot program %s is not built: not found in %s nor on PATH. Build it "
            "(bash tools/build.sh station_programs) or install the project "
            "(cmake --install build --prefix P), then start again\n"
            % (name, PROGRAM, ", ".join(os.path.dirname(p) for p in looked)))
        return 127
    argv = getattr(sys, "orig_argv", None) or [sys.executable] + sys.argv
    sys.stdout.flush()
    sys.stderr.flush()
    try:
        os.execv(program, argv)
    except OSError as e:
        sys.stderr.write("%s: cannot start %s: %s\n" % (name, program, e.strerror))
        return 126
