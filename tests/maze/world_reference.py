#!/usr/bin/env python3
"""Reference for the world file benchmark: writes the same world file bytes as the station.

    world_reference.py TEMPLATE OUT_FOLDER REPEATS MAZE...

For every maze file: reads it, parses the world template, adds the maze walls in front of
<mymark>, writes the world file atomically (temporary file, fsync, rename) as
OUT_FOLDER/<maze name>.world. Prints one line per maze: "<file name> <best ms> <mean ms>", in CPU time.
"""
import os
import sys
import time
import xml.etree.ElementTree as ET

MATERIAL = "file://media/materials/scripts/gazebo.material"


def escape(text, attribute):
    text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return text.replace('"', "&quot;") if attribute else text


def coordinate(value):
    return repr(float(format(value, ".2f")))


def wall_text(x, y, flag):
    px = -1.35 + 0.18 * y - (0.09 if flag else 0)
    py = 1.35 - 0.18 * x - (0 if flag else 0.09)
    side = "W" if flag else "S"
    where = "%s %s" % (coordinate(px), coordinate(py))
    turn = "1.5708" if flag else "0"
    pose = '<pose frame="">%s %%s 0 -0 %s</pose>' % (where, turn)
    box = "<geometry><box><size>0.192 0.012 %s</size></box></geometry>"
    return (
        '<visual name="paint_v_%d_%d_%s">' % (x, y, side) + pose % "0.05" + box % "0.01"
        + "<material><script><name>Gazebo/Red</name><uri>%s</uri></script></material></visual>"
        % MATERIAL
        + '<visual name="v_%d_%d_%s">' % (x, y, side) + pose % "0.025" + box % "0.04"
        + "</visual>"
        + '<collision name="p_%d_%d_%s">' % (x, y, side) + pose % "0.03" + box % "0.05"
        + "<max_contacts>10</max_contacts><surface><contact><ode></ode></contact>"
        "<bounce></bounce><friction><torsional><ode></ode></torsional><ode></ode></friction>"
        "</surface></collision>"
    )


def maze_walls(path):
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().splitlines()
    out = []
    for x in range(16):
        line = lines[x] if x < len(lines) else ""
        for y in range(16):
            west = line[2 * y] if 2 * y < len(line) else " "
            south = line[2 * y + 1] if 2 * y + 1 < len(line) else " "
            for flag, side in ((1, west), (0, south)):
                if side in "|_":
                    out.append(wall_text(x, y, flag))
    return "".join(out)


def text_part(text, out):
    if text:
        if text.strip(" \t\r\n") == "" and ("\n" in text or "\r" in text):
            out.append("\n")
        else:
            out.append(escape(text, False))


def write(element, walls, out):
    if element.tag is ET.Comment:
        out.append("<!--%s-->" % element.text)
    else:
        if element.tag == "mymark":
            out.append(walls)
        out.append("<" + element.tag)
        for key in sorted(element.attrib):
            out.append(' %s="%s"' % (key, escape(element.attrib[key], True)))
        if not element.text and len(element) == 0:
            out.append("/>")
        else:
            out.append(">")
            text_part(element.text, out)
            for child in element:
                write(child, walls, out)
            out.append("</%s>" % element.tag)
    text_part(element.tail, out)


def world_text(template, maze):
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_comments=True))
    parser.feed(template)
    root = parser.close()
    out = []
    write(root, maze_walls(maze), out)
    if root.tail:
        out.pop()  # nothing after </sdf>
    return "".join(out)


def save(path, text):
    temp = os.path.join(os.path.dirname(path) or ".", ".%s.tmp-%d" % (os.path.basename(path), os.getpid()))
    fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
    try:
        os.write(fd, text.encode("utf-8"))
        os.fsync(fd)
    finally:
        os.close(fd)
    os.rename(temp, path)


def main():
    template_path, folder, repeats, mazes = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    with open(template_path, "rb") as f:
        template = f.read()
    for maze in mazes:
        name = os.path.splitext(os.path.basename(maze))[0] + ".world"
        times = []
        for _ in range(repeats):
            start = time.process_time()
            save(os.path.join(folder, name), world_text(template, maze))
            times.append((time.process_time() - start) * 1000)
        print("%s %.3f %.3f" % (os.path.basename(maze), min(times), sum(times) / len(times)))


if __name__ == "__main__":
    main()
