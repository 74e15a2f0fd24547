#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# The manual pages against the programs: each page formats without a single groff
# warning (groff -ww -z -man), and the options of its OPTIONS section and the
# variables of its ENVIRONMENT section are exactly those the program's --help lists.
# Usage: manpages_test.py BIN_DIR MAN_DIR (the built programs, the built NAME.6 pages)
import re
import subprocess
import sys

PROGRAMS = ["LUMPLOOK", "QUOMEL", "wadpicker"]


def help_items(text, heading):
    """The names of the section's entries: the lines "  NAME  ..." under the heading
    line that starts with heading, up to the next empty line."""
    names, inside = [], False
    for line in text.split("\n"):
        if not inside:
            inside = line.startswith(heading)
            continue
        if line == "":
            break
        match = re.match(r"  (\S.*?)(  |$)", line)
        if match:
            names.append(match.group(1))
    return names


def page_tags(roff, section):
    """The tag lines (the line after each .TP) of the page's section, roff escapes of
    the minus sign undone and font macros dropped."""
    tags, inside, after_tp = [], False, False
    for line in roff.split("\n"):
        if line.startswith(".SH"):
            inside = line.split(None, 1)[1].strip('"') == section if len(line.split()) > 1 else False
            continue
        if not inside:
            continue
        if after_tp:
            tag = line.replace("\\-", "-")
            tag = re.sub(r"^\.(B|BR|I|IR|RB)\s+", "", tag)
            tags.append(tag.replace('"', ""))
        after_tp = line.startswith(".TP")
    return tags


def options_of(names):
    return {word for name in names for word in re.split(r"[ ,]+", name) if word.startswith("-")}


def variables_of(names):
    return {name.split()[0] for name in names}


def main():
    bin_dir, man_dir = sys.argv[1], sys.argv[2]
    failures = []
    for program in PROGRAMS:
        page = f"{man_dir}/{program}.6"
        groff = subprocess.run(["groff", "-ww", "-z", "-man", page], capture_output=True, text=True)
        if groff.returncode != 0 or groff.stderr:
            failures.append(f"{page}: groff warns: {groff.stderr.strip()} (status {groff.returncode})")
        helped = subprocess.run([f"{bin_dir}/{program}", "--help"], capture_output=True, text=True,
                                stdin=subprocess.DEVNULL)
        if helped.returncode != 0:
            failures.append(f"{program} --help: status {helped.returncode}")
        with open(page, encoding="utf-8") as f:
            roff = f.read()
        checks = [
            ("options", options_of(help_items(helped.stdout, "Options")), options_of(page_tags(roff, "OPTIONS"))),
            ("variables", variables_of(help_items(helped.stdout, "Environment")),
             variables_of(page_tags(roff, "ENVIRONMENT"))),
        ]
        for kind, in_help, in_page in checks:
            if not in_help:
                failures.append(f"{program} --help lists no {kind}")
            if in_help != in_page:
                failures.append(f"{program}: {kind} only in --help: {sorted(in_help - in_page)}, "
                                f"only in {program}.6: {sorted(in_page - in_help)}")
    for failure in failures:
        print(failure)
    print("manual pages: " + ("FAILED" if failures else "options, variables and groff's check agree"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
