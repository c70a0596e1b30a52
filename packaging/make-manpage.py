#!/usr/bin/env python3
"""Writes the manual page of quillnote-cli from the program's own help.

    make-manpage.py PATH-TO-QUILLNOTE-CLI VERSION OUT.1

Every command's section comes from `quillnote-cli COMMAND --help`, so the
page lists what the program accepts and nothing it no longer does.
"""
import os
import re
import subprocess
import sys

HEADER = r""".TH QUILLNOTE-CLI 1 "" "Quillnote {version}" "User Commands"
.SH NAME
quillnote-cli \- the Quillnote note store from the command line
.SH SYNOPSIS
.B quillnote-cli
[\fB\-\-store\fR \fIDIR\fR] [\fB\-\-now\fR \fIEPOCH\fR] \fICOMMAND\fR [\fIOPTIONS\fR] [\fIARGUMENTS\fR]
.SH DESCRIPTION
.B quillnote-cli
works on the same storage folder as the Quillnote desktop program: it lists, creates, searches, backs up,
restores, recovers and purges notes, imports notes from Evernote, Tomboy and folders of Markdown files, exports
them as HTML or Markdown, and runs reminder checks for scripts and scheduled jobs.
Without \fB\-\-store\fR the folder is chosen as the desktop program chooses it: the program's own folder on a
removable drive, the folder stored as \fBNotePath\fR in \fI$XDG_CONFIG_HOME/quillnote/config.ini\fR, then
\fIQuillnote\fR in the documents folder, then \fI$HOME/Quillnote\fR.
"""

FOOTER = r""".SH EXIT STATUS
0 on success; 1 when a named note or tab does not exist (or a search or day finds nothing); 2 on a usage
error; 3 when an operation failed. Other statuses a command gives are named in its description above.
The reason for a failure is one line on standard error.
.SH FILES
.TP
.I Quillnote.db
the note database (UTF-16LE), one line per note
.TP
.I Quillnote.ini
settings, tags and tabs
.TP
.I alarms.db
reminders
.TP
.I html/
each note's page and plain text; \fIhtml/bin/\fR the files inserted into notes
.SH SEE ALSO
.BR quillnote (1)
"""


def roff(text):
    text = text.replace("\\", "\\\\").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text, flags=re.MULTILINE)


def help_of(program, words):
    out = subprocess.run([program, *words, "--help"], capture_output=True, text=True, check=True).stdout
    return out.replace(program, "quillnote-cli")


def subcommands(help_text):
    """The command names listed under Subcommands: in a help text."""
    names, inside = [], False
    for line in help_text.splitlines():
        if line.startswith("Subcommands:"):
            inside = True
        elif inside and line.startswith("  ") and line.strip():
            names.append(line.split()[0])
        elif inside and line.strip() and not line.startswith(" "):
            inside = False
    return names


def section(program, words, out):
    text = help_of(program, words)
    lines = text.splitlines()
    summary = lines[0] if lines else ""
    out.append(".SS " + roff(" ".join(words)))
    out.append(roff(summary))
    body = "\n".join(line for line in lines[1:] if not line.startswith("Subcommands:"))
    out.append(".PP\n.nf\n" + roff(body.strip("\n")) + "\n.fi")
    for name in subcommands(text):
        section(program, words + [name], out)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    program, version, target = sys.argv[1:]
    top = help_of(program, [])
    out = [HEADER.format(version=version).rstrip("\n"), ".SH OPTIONS", ".nf"]
    options = top.split("Options:", 1)[1].split("Subcommands:", 1)[0]
    out.append(roff(options.strip("\n")))
    out.append(".fi")
    out.append(".SH COMMANDS")
    for name in subcommands(top):
        section(program, [name], out)
    out.append(FOOTER.rstrip("\n"))
    with open(target + ".tmp", "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
