#!/usr/bin/env python3
"""Writes the window layout resource: the layout text with every "Name = @file" setting replaced by
the file's bytes as a hex block, so the resource carries its pictures whole.

usage: embed_layout.py LAYOUT OUT [DIR]   (files are looked up in DIR, default: beside LAYOUT)
"""
import os
import re
import sys


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    layout, out = sys.argv[1], sys.argv[2]
    folder = sys.argv[3] if len(sys.argv) == 4 else os.path.dirname(layout)
    lines = []
    with open(layout, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^(\s*)([A-Za-z0-9_.]+)\s*=\s*@(\S+)\s*$", line)
            if not m:
                lines.append(line)
                continue
            indent, name, file = m.groups()
            with open(os.path.join(folder, file), "rb") as pic:
                data = pic.read().hex().upper()
            lines.append(f"{indent}{name} = TBitmap {{\n")
            lines += [f"{indent}  {data[i:i + 64]}\n" for i in range(0, len(data), 64)]
            lines.append(f"{indent}}}\n")
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
