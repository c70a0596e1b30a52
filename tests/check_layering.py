#!/usr/bin/env python3
"""Fails when a file includes across the layers the code is built in.

    check_layering.py SOURCE_DIR CORE_SOURCE...   check the tree
    check_layering.py --self-test                 check that every rule catches its fault

The layers, bottom up: platform/ and store/; reminders/ and backup/ on the
store; the window (app/, notes/, tools/, dialogs/) on top. The rules:
  - no file of store/ includes reminders/, backup/, notes/, tools/, dialogs/
    or app/;
  - no core source (those the folders' sources.cmake list in QN_CORE_SOURCES)
    reaches a wxWidgets header, itself or through the project headers it includes;
  - no header of reminders/ or backup/, nor a core source there, includes
    app/, notes/, tools/ or dialogs/;
  - no file of backup/ reaches a POSIX system header (<unistd.h>, <sys/...>),
    itself or through the project headers it includes: its system calls go
    through the interfaces of platform/, so that it builds on Windows too.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
HEADER_ENDINGS = (".h", ".hpp")
# Headers of POSIX systems that the C and C++ standards do not have.
POSIX_HEADERS = {
    "aio.h", "arpa/inet.h", "dirent.h", "dlfcn.h", "fcntl.h", "fnmatch.h", "glob.h", "grp.h", "libgen.h",
    "netdb.h", "poll.h", "pthread.h", "pwd.h", "sched.h", "semaphore.h", "spawn.h", "strings.h", "syslog.h",
    "termios.h", "unistd.h", "utime.h", "wordexp.h",
}
POSIX_PREFIXES = ("sys/", "arpa/", "net/", "netinet/")
# The folders whose files keep to portable headers.
PORTABLE_FOLDERS = ("backup",)


def includes_of(path):
    """(line number, included name, quoted) of each #include in the file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for m in INCLUDE.finditer(text):
        yield text.count("\n", 0, m.start()) + 1, m.group(2), m.group(1) == '"'


def is_wx(name):
    return name.startswith("wx/") or name.startswith("platform/wx/")


def is_posix(name):
    return name in POSIX_HEADERS or name.startswith(POSIX_PREFIXES)


def files_of(root, folder):
    """Every source and header below `folder`, relative to `root`, with "/"."""
    out = []
    for base, _, names in os.walk(os.path.join(root, folder)):
        for name in names:
            if name.endswith((".cpp", ".c", ".cc") + HEADER_ENDINGS):
                out.append(os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/"))
    return sorted(out)


def include_path(root, rel, seen, wanted):
    """The chain of includes from `rel` to a header `wanted` accepts, or None."""
    if rel in seen:
        return None
    seen.add(rel)
    path = os.path.join(root, rel)
    if not os.path.isfile(path):
        return None
    for line, name, quoted in includes_of(path):
        if wanted(name):
            return [f"{rel}:{line}: {name}"]
        if quoted:
            chain = include_path(root, name, seen, wanted)
            if chain:
                return [f"{rel}:{line}: {name}"] + chain
    return None


def wx_path(root, rel, seen):
    """The chain of includes from `rel` to a wxWidgets header, or None."""
    return include_path(root, rel, seen, is_wx)


def check(root, core_sources):
    """The list of faults found; empty when the layers hold."""
    faults = []
    core = {s.replace(os.sep, "/") for s in core_sources}

    def forbid(rel, prefixes, why):
        for line, name, _ in includes_of(os.path.join(root, rel)):
            if name.startswith(prefixes):
                faults.append(f"{rel}:{line}: includes {name}: {why}")

    for rel in files_of(root, "store"):
        forbid(rel, ("reminders/", "backup/", "notes/", "tools/", "dialogs/", "app/"),
               "the store depends on nothing above it")
    for folder in ("reminders", "backup"):
        for rel in files_of(root, folder):
            if rel.endswith(HEADER_ENDINGS) or rel in core:
                forbid(rel, ("app/", "notes/", "tools/", "dialogs/"), f"{folder}/ is core and knows no window")
    for rel in sorted(core):
        chain = wx_path(root, rel, set())
        if chain:
            faults.append(f"{rel}: a core source reaches a wxWidgets header: " + " -> ".join(chain))
    for folder in PORTABLE_FOLDERS:
        for rel in files_of(root, folder):
            chain = include_path(root, rel, set(), is_posix)
            if chain:
                faults.append(f"{rel}: reaches a POSIX system header, which belongs behind platform/: " +
                              " -> ".join(chain))
    return faults


def self_test():
    """Builds a small tree that keeps the rules, then breaks each rule once."""
    clean = {
        "platform/Clock.h": "#pragma once\n",
        "platform/ClockPosix.cpp": '#include "platform/Clock.h"\n#include <unistd.h>\n#include <sys/time.h>\n',
        "store/Note.h": '#include "platform/Clock.h"\n#include <string>\n',
        "store/Note.cpp": '#include "store/Note.h"\n',
        "reminders/List.cpp": '#include "store/Note.h"\n',
        "backup/Zip.h": '#include "store/Note.h"\n',
        "backup/Zip.cpp": '#include "backup/Zip.h"\n#include <cerrno>\n#include <minizip/zip.h>\n',
        "notes/View.h": "#include <wx/window.h>\n",
        "notes/View.cpp": '#include "notes/View.h"\n#include "store/Note.h"\n',
    }
    core = ["platform/ClockPosix.cpp", "store/Note.cpp", "reminders/List.cpp", "backup/Zip.cpp"]
    # (file, text put at its end, what the fault report must name)
    breaks = [
        ("store/Note.h", '#include "reminders/List.h"\n', "store/Note.h:3: includes reminders/List.h"),
        ("store/Note.cpp", '#include "backup/Zip.h"\n', "store/Note.cpp:2: includes backup/Zip.h"),
        ("store/Note.cpp", '#  include "app/Frame.h"\n', "includes app/Frame.h"),
        ("store/Note.cpp", '#include "notes/View.h"\n', "includes notes/View.h"),
        ("store/Note.cpp", '#include "tools/Title.h"\n', "includes tools/Title.h"),
        ("store/Note.cpp", '#include "dialogs/Find.h"\n', "store/Note.cpp:2: includes dialogs/Find.h"),
        ("reminders/List.cpp", '#include "dialogs/Find.h"\n', "reminders/List.cpp:2: includes dialogs/Find.h"),
        ("reminders/List.cpp", "#include <wx/string.h>\n", "reminders/List.cpp: a core source reaches"),
        ("platform/Clock.h", '#include "wx/defs.h"\n', "platform/Clock.h:2: wx/defs.h"),
        ("backup/Zip.cpp", '#include "platform/wx/WxColour.h"\n', "platform/wx/WxColour.h"),
        ("backup/Zip.h", '#include "tools/Title.h"\n', "backup/Zip.h:2: includes tools/Title.h"),
        ("reminders/List.cpp", '#include "notes/View.h"\n', "reminders/List.cpp:2: includes notes/View.h"),
        ("backup/Zip.cpp", "#include <unistd.h>\n", "backup/Zip.cpp:4: unistd.h"),
        ("backup/Zip.cpp", "#  include <sys/stat.h>\n", "backup/Zip.cpp: reaches a POSIX system header"),
        ("backup/Zip.h", "#include <dirent.h>\n", "backup/Zip.h:2: dirent.h"),
        ("platform/Clock.h", "#include <fcntl.h>\n", "backup/Zip.cpp: reaches a POSIX system header, which "
         "belongs behind platform/: backup/Zip.cpp:1: backup/Zip.h -> backup/Zip.h:1: store/Note.h -> "
         "store/Note.h:1: platform/Clock.h -> platform/Clock.h:2: fcntl.h"),
    ]
    failures = []

    def run(extra):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in clean.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w") as f:
                    f.write(text + (extra[1] if extra and extra[0] == rel else ""))
            return check(root, core)

    if run(None):
        failures.append(f"the clean tree was refused: {run(None)}")
    for rel, text, expected in breaks:
        faults = run((rel, text))
        if not any(expected in fault for fault in faults):
            failures.append(f"{text.strip()} in {rel} was not reported as {expected!r}: {faults}")
    for failure in failures:
        print("self-test:", failure)
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) < 3:
        print(__doc__)
        return 2
    faults = check(argv[1], argv[2:])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
