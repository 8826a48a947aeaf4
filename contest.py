#!/usr/bin/env python3
"""Sample contest program: explores the maze from the start cell and drives to the centre.

The robot logic is the program contestant_mouse, which robot_program.py beside this file
finds and starts in place of this process, keeping its command line ("python3 contest.py ...").
Options: contestant_mouse --help.
"""
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the project folder
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    import robot_program
except ImportError as e:
    sys.stderr.write("%s: cannot load robot_program.py from its folder (%s): copy it there "
                     "from the project's sources, then start again\n"
                     % (os.path.basename(__file__), e))
    sys.exit(127)

if __name__ == "__main__":
    sys.exit(robot_program.run(__file__))
