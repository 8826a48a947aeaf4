#!/usr/bin/env python3
"""Sample contest program: explores the maze from the start cell and drives to the centre.

The robot logic is the program contestant_mouse (build/bin beside this file, else on PATH).
It replaces this process and keeps its command line ("python3 contest.py ..."), so the
station's stop by that command line ends it. Options: contestant_mouse --help.
"""
import os
import shutil
import sys

PROGRAM = "contestant_mouse"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    program = os.path.join(here, "build", "bin", PROGRAM)
    if not os.access(program, os.X_OK):
        program = shutil.which(PROGRAM)
    if not program:
        sys.stderr.write(
            "%s: the program %s is neither in %s nor on PATH; build the project first "
            "(bash tools/build.sh) or add its build/bin to PATH\n"
            % (os.path.basename(__file__), PROGRAM, os.path.join(here, "build", "bin")))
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
