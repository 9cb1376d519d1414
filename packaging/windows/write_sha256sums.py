#!/usr/bin/env python3
# Writes SHA256SUMS for the files of the Windows release, in sha256sum's own format, so that
# `sha256sum -c SHA256SUMS` beside them checks what was downloaded.
# Usage: write_sha256sums.py SHA256SUMS FILE...  (listed by their base names)
import hashlib
import os
import sys


def line(path):
    with open(path, "rb") as f:
        return "%s  %s\n" % (hashlib.sha256(f.read()).hexdigest(), os.path.basename(path))


def main(argv):
    sums, files = argv[1], argv[2:]
    with open(sums, "w", newline="\n") as f:
        f.writelines(line(path) for path in files)


if __name__ == "__main__":
    main(sys.argv)
