#!/usr/bin/env python3
# Writes the portable archive of the Windows release with the same bytes on every build:
# entries sorted by name, each dated SOURCE_DATE_EPOCH, with no owner or access times.
# Usage: make_zip.py ZIP SOURCE_DATE_EPOCH FILE...  (the files go in by their base names)
import os
import sys
import time
import zipfile

# A zip entry's date is a local date without a zone from 1980 on; UTC is everyone's.
EARLIEST_ZIP_DATE = 315532800


def entry(path, epoch):
    info = zipfile.ZipInfo(os.path.basename(path), time.gmtime(max(epoch, EARLIEST_ZIP_DATE))[:6])
    info.create_system = 3  # Unix, so that the mode below is read
    info.external_attr = 0o100644 << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main(argv):
    archive, epoch, files = argv[1], int(argv[2]), argv[3:]
    partial = archive + ".partial"
    with zipfile.ZipFile(partial, "w") as release:
        for path in sorted(files, key=os.path.basename):
            with open(path, "rb") as f:
                release.writestr(entry(path, epoch), f.read(), compresslevel=9)
    os.replace(partial, archive)


if __name__ == "__main__":
    main(sys.argv)
