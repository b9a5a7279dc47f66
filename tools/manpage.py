#!/usr/bin/env python3
"""Writes the program's manual page (roff, section 6) from its --help text, which the program
writes from its option table (app/options.cpp), so the page, the help and the parser never
disagree:

    tools/manpage.py PROGRAM OUT.6

The help's first line is the usage. Each option's line is two spaces, the option and its
value's name (one word), then at least two spaces and its description; a line indented
further continues the description above it.
"""
import datetime
import os
import re
import subprocess
import sys


def roff(text):
    """Escapes text for roff: backslashes, and a leading dot or quote."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return ("\\&" + text) if text[:1] in (".", "'") else text


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: tools/manpage.py PROGRAM OUT.6")
    run = subprocess.run([argv[0], "--help"], capture_output=True, text=True, timeout=60)
    if run.returncode != 0 or not run.stdout.startswith("usage:"):
        sys.exit(f"manpage: {argv[0]} --help gave no usage (status {run.returncode})")
    lines = run.stdout.splitlines()
    options = []
    for line in lines[1:]:
        m = re.match(r"^  (-\S+(?: \S+)?)(?: {2,}(.*))?$", line)
        if m:
            options.append([m.group(1), m.group(2) or ""])
        elif line.startswith("    ") and options:
            options[-1][1] += " " + line.strip()
    # A fixed date keeps the page the same on every build (SOURCE_DATE_EPOCH where set).
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "1767225600"))
    date = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%d")
    out = [f'.TH SNAPFIT 6 "{date}" "Snapfit" "Games"',
           ".SH NAME", "snapfit \\- a touch-screen 3D puzzle game",
           ".SH SYNOPSIS", ".B snapfit", "[\\fIoptions\\fR]",
           ".SH DESCRIPTION",
           "Each level shows a model with four empty slots and a strip of cards. Press a card and its "
           "piece appears under the finger; drag it over the model and lift: if the slot under it is "
           "of its type, the piece glides in. The fourth piece wins the level. The level number is "
           "saved between runs.",
           ".SH OPTIONS",
           "Every option takes its value as \\fB\\-\\-name\\fR \\fIvalue\\fR or "
           "\\fB\\-\\-name\\fR=\\fIvalue\\fR."]
    for name, description in options:
        flag, _, arg = name.partition(" ")
        out += [".TP", f"\\fB{roff(flag)}\\fR" + (f" \\fI{roff(arg)}\\fR" if arg else ""), roff(description.strip())]
    out += [".SH FILES", ".TP", "\\fI$XDG_DATA_HOME/snapfit/prefs.json\\fR (else \\fI~/.local/share/snapfit/prefs.json\\fR)",
            "The saved level number.",
            ".SH EXIT STATUS", "0 when the run ended in order; 1 when an automated run failed; "
            "2 for a bad command line or bad data, with one line on standard error naming it."]
    with open(argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
