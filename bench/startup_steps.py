#!/usr/bin/env python3
"""Where a program's start-up time goes, from Wine traces of a few calls the program makes.

    startup_steps.py NAME=TRACE... [NAME=TRACE...]

Each TRACE is the output of one start under WINEDEBUG=+timestamp,+loaddll,+relay with the relay
limited to the marker calls (bench/startup.sh sets that up): CreateWindowExW, ShowWindow,
UpdateWindow, GetMessageW, MsgWaitForMultipleObjectsEx. Only calls made by the program itself count.
Prints, per program, the median milliseconds of each step over its traces:

  to the entry      from the program's image loaded: its DLLs loaded and started, until its main
                    thread starts (the runtime's start-up and the program's own come after)
  before the window what the program does before it creates its main window (for setup: the
                    runtime's start-up, the application object with its taskbar entry's window,
                    the layout, the font)
  the window        creating the main window
  controls          creating its child windows
  before the show   what comes between the last child and the show (names, entries, drives)
  show              ShowWindow of the main window (windows shown later, once idle, do not count)
  paint, idle       from there until the program first waits for input
"""
import re
import statistics
import sys

STEPS = ["to the entry", "before the window", "the window", "controls", "before the show", "show",
         "paint, idle"]
CALL = re.compile(r'^(\d+\.\d+):[0-9a-f]+:Call user32\.(\w+)\((.*)\) ret=([0-9a-f]+)$')
RET = re.compile(r'^(\d+\.\d+):[0-9a-f]+:Ret  user32\.(\w+)\(\) retval=(\w+) ret=([0-9a-f]+)$')
LOADED = re.compile(r'^(\d+\.\d+):.*loaddll:\w+ Loaded L"([^"]+\.exe)" at ([0-9A-Fa-f]+)')
ENTRY = re.compile(r'^(\d+\.\d+):(?:[0-9a-f]+:)+Starting thread proc ')
CHILD_CLASSES = {"Button", "ListBox", "ComboBox", "Edit"}


def steps_of(path):
    """The step durations (ms) of one traced start, or None when the trace is incomplete."""
    start = base = entry = None
    events = []  # (time, kind, function, class name or, for ShowWindow, the window)
    for line in open(path, errors="replace"):
        line = line.rstrip("\r\n")
        if start is None:
            m = LOADED.match(line)
            if m:
                start, base = float(m.group(1)), int(m.group(3), 16)
            continue
        if entry is None:
            m = ENTRY.match(line)
            if m:
                entry = float(m.group(1))
                continue
        m = CALL.match(line) or RET.match(line)
        if not m:
            continue
        caller = int(m.groups()[-1], 16)
        if not base <= caller < base + 0x4000000:  # made by another DLL, not by the program
            continue
        cls = ""  # the class a window is made of; what a call returned
        if m.re is CALL and m.group(2) == "CreateWindowExW":
            found = re.search(r'L"([^"]*)"', m.group(3))
            cls = found.group(1) if found else ""
        elif m.re is CALL and m.group(2) == "ShowWindow":
            cls = m.group(3).split(",")[0]
        elif m.re is RET:
            cls = m.group(3)
        events.append((float(m.group(1)), "call" if m.re is CALL else "ret", m.group(2), cls))
    if start is None or entry is None or not events:
        return None

    # Calls and returns are paired in order: the relay prints a return right after its call's body.
    created = []  # (call time, return time, class, window)
    shown = []  # (call time, return time, window)
    open_calls = []
    for t, kind, fn, cls in events:
        if kind == "call":
            open_calls.append((t, fn, cls))
        elif open_calls:
            ct, cfn, ccls = open_calls.pop()
            if cfn == "CreateWindowExW":
                created.append((ct, t, ccls, int(cls, 16)))
            elif cfn == "ShowWindow":
                shown.append((ct, t, int(ccls, 16)))
    main = [c for c in created if c[2] not in CHILD_CLASSES and c[2] != "TApplication"]
    children = [c for c in created if c[2] in CHILD_CLASSES]
    shows = [(c, r) for c, r, window in shown if main and window == main[0][3]]
    # Idle: the first time the program waits for a message, as WaitForInputIdle sees it: a
    # GetMessageW that waits, or a MsgWaitForMultipleObjectsEx that finds none (WAIT_TIMEOUT);
    # work the program leaves for then comes after.
    waits = [t for i, (t, kind, fn, _) in enumerate(events)
             if fn == "GetMessageW" and kind == "call" and (i + 1 == len(events) or events[i + 1][0] - t >= 0.005)]
    waits += [events[i - 1][0] for i, (t, kind, fn, returned) in enumerate(events)
              if fn == "MsgWaitForMultipleObjectsEx" and kind == "ret" and int(returned, 16) == 0x102]
    waits.sort()
    if not main or not children or not shows or not waits:
        return None
    show_call, show_ret = shows[0]  # the main window's first
    marks = [start, entry, main[0][0], main[0][1], children[-1][1], show_call, show_ret, waits[0]]
    return [1000 * (b - a) for a, b in zip(marks, marks[1:])]


def main(argv):
    runs = {}
    for argument in argv:
        name, _, path = argument.partition("=")
        steps = steps_of(path)
        if steps:
            runs.setdefault(name, []).append(steps)
    if not runs:
        print("startup steps: no complete trace", file=sys.stderr)
        return 1
    names = list(runs)
    print("  %-18s" % "step (median ms)" + "".join("%10s" % n for n in names))
    medians = {n: [statistics.median(s[i] for s in runs[n]) for i in range(len(STEPS))] for n in names}
    for i, step in enumerate(STEPS):
        print("  %-18s" % step + "".join("%10.1f" % medians[n][i] for n in names))
    print("  %-18s" % "total" + "".join("%10.1f" % sum(medians[n]) for n in names))
    print("  %-18s" % "traced starts" + "".join("%10d" % len(runs[n]) for n in names))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
