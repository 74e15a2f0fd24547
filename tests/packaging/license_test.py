#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source file of the tree carries the license's SPDX line near its top, and
# COPYING holds the license it names. Source files are the C++ sources and headers,
# the build files, the scripts (by their ending, or by a "#!" line in tools/, bench/
# and .ci/), the DOS test driver's assembly and the level page's template; build
# directories and the fuzz corpora (inputs, not sources) are left out.
import os
import sys

LINE = "SPDX-License-Identifier: GPL-2.0-or-later"
ENDINGS = (".cpp", ".h", ".cmake", ".sh", ".py", ".asm", ".in")
SCRIPT_FOLDERS = ("tools", "bench", ".ci")


def is_source(top, path):
    name = os.path.basename(path)
    if name == "CMakeLists.txt" or name.endswith(ENDINGS):
        return True
    first = os.path.relpath(path, top).split(os.sep)[0]
    if first in SCRIPT_FOLDERS:
        with open(path, "rb") as f:
            return f.read(2) == b"#!"
    return False


def main():
    top = sys.argv[1]
    missing = []
    count = 0
    for folder, subfolders, files in os.walk(top):
        rel = os.path.relpath(folder, top)
        subfolders[:] = [
            s for s in subfolders
            if not s.startswith("build") and (not s.startswith(".") or s == ".ci")
            and not (rel == os.path.join("tests", "fuzz") and s in ("corpus", "textmap_corpus"))
        ]
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not is_source(top, path):
                continue
            count += 1
            with open(path, encoding="utf-8", errors="replace") as f:
                head = [f.readline() for _ in range(3)]
            if not any(LINE in line for line in head):
                missing.append(os.path.relpath(path, top))
    with open(os.path.join(top, "COPYING"), encoding="utf-8") as f:
        copying = f.read()
    ok = True
    if "GNU GENERAL PUBLIC LICENSE" not in copying or "Version 2, June 1991" not in copying:
        print("COPYING does not hold the GNU General Public License, version 2")
        ok = False
    if missing:
        print(f"{len(missing)} of {count} source files lack '{LINE}' in their first three lines:")
        for path in sorted(missing):
            print("  " + path)
        ok = False
    if count == 0:
        print("no source files found under " + top)
        ok = False
    if ok:
        print(f"{count} source files carry the license line; COPYING is the GPL, version 2")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
