#!/usr/bin/env python3
"""Sample debugging program: carries out the control commands that the station sends on
/mycontrol (straight runs over cells, calibration turns, rotations).

The robot logic is the program contestant_mouse: beside the station's own program (the
station names that folder in ARENA_PROGRAM_DIR), else in build/bin or bin beside this file
(the build tree, an installed project folder), else on PATH.
It replaces this process and keeps its command line ("python3 debug.py ..."), so the
station's stop by that command line ends it. Options: contestant_mouse --help.
"""
import os
import shutil
import sys

PROGRAM = "contestant_mouse"


def candidates(here):
    folders = [os.environ.get("ARENA_PROGRAM_DIR", ""),
               os.path.join(here, "build", "bin"), os.path.join(here, "bin")]
    return [os.path.join(f, PROGRAM) for f in folders if f]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    looked = candidates(here)
    program = next((p for p in looked if os.path.isfile(p) and os.access(p, os.X_OK)), None)
    program = program or shutil.which(PROGRAM)
    if not program:
        sys.stderr.write(
            "%s: the robot program %s is not built: not found in %s nor on PATH. Build it "
            "(bash tools/build.sh station_programs) or install the project "
            "(cmake --install build --prefix P), then start again\n"
            % (os.path.basename(__file__), PROGRAM,
               ", ".join(os.path.dirname(p) for p in looked)))
        return 127
    argv = getattr(sys, "orig_argv", None) or [sys.executable] + sys.argv
    sys.stdout.flush()
    sys.stderr.flush()
    try:
        os.execv(program, argv)
    except OSError as e:
        sys.stderr.write("%s: cannot start %s: %s\n"
                         % (os.path.basename(__file__), program, e.strerror))
        return 126


if __name__ == "__main__":
    sys.exit(main())
