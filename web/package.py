#!/usr/bin/env python3
"""Lays out the browser build as a web app, beside the program the linker wrote:

    web/package.py BUILD_DIR

- the page, its manifest and its icons (drawn by tools/icon.py);
- the service worker, with the list of the app's files and a version made from their contents;
- a Brotli (.br, where Debian's `brotli` is installed) and a gzip (.gz) copy of each file that
  compresses, which web/serve sends to browsers that take them.

Every output is made the same way on every run, so an unchanged build gives unchanged files.
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ICON = os.path.join(HERE, "..", "tools", "icon.py")
PROGRAM = ["snapfit.js", "snapfit.wasm", "snapfit.data"]
PAGE = ["index.html", "manifest.webmanifest"]
ICONS = [("icons/icon-192.png", 192, False), ("icons/icon-512.png", 512, False),
         ("icons/icon-maskable-512.png", 512, True), ("icons/favicon-32.png", 32, False)]
COMPRESSED = (".js", ".wasm", ".data", ".html", ".webmanifest")


def write_if_changed(path, data):
    """Keeps the file's time when its bytes are the same, so nothing downstream redoes work."""
    if os.path.isfile(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(argv):
    if len(argv) != 1:
        sys.exit("usage: web/package.py BUILD_DIR")
    out = argv[0]
    started = time.monotonic()
    for name in PROGRAM:
        if not os.path.isfile(os.path.join(out, name)):
            sys.exit(f"package: {name} missing in the build folder: link the program first")
    for name in PAGE:
        write_if_changed(os.path.join(out, name), read(os.path.join(HERE, name)))
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    for name, size, maskable in ICONS:
        target = os.path.join(out, name)
        # Icons change only with the tool that draws them.
        if not os.path.isfile(target) or os.path.getmtime(target) < os.path.getmtime(ICON):
            subprocess.run([sys.executable, ICON, target, str(size)] + (["--maskable"] if maskable else []),
                           check=True)

    files = PAGE + PROGRAM + [name for name, _, _ in ICONS]
    version = hashlib.sha256()
    for name in files:
        version.update(name.encode() + b"\0" + read(os.path.join(out, name)))
    worker = read(os.path.join(HERE, "sw.js")).decode()
    worker = worker.replace("@VERSION@", version.hexdigest()[:16])
    worker = worker.replace("@FILES@", json.dumps(["./"] + files))
    write_if_changed(os.path.join(out, "sw.js"), worker.encode())

    brotli = shutil.which("brotli")
    compressed = 0
    for name in files + ["sw.js"]:
        if not name.endswith(COMPRESSED):
            continue
        compressed += 1
        source = os.path.join(out, name)
        data = read(source)
        # mtime=0: the same bytes every run.
        write_if_changed(source + ".gz", gzip.compress(data, 9, mtime=0))
        if brotli:
            subprocess.run([brotli, "-f", "-q", "11", "-o", source + ".br", source], check=True)
    if not brotli:
        print("package: no brotli (Debian: brotli): only gzip copies made", file=sys.stderr)
    print(f"package: {len(files) + 1} files laid out in {out}, {compressed} of them compressed"
          f" ({'brotli and ' if brotli else ''}gzip), in {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    main(sys.argv[1:])
