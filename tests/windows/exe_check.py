#!/usr/bin/env python3
# Checks quelvane.exe as Windows will load it, from objdump's view of the PE file: a GUI
# program that imports only Windows' own DLLs and the WebView2 loader, with icon group 101
# (16, 24, 32, 48 and 256 px images), manifest 1 asking for asInvoker and declaring no DPI
# awareness, and version resource 1 naming the product with the project's version.
# Usage: exe_check.py OBJDUMP QUELVANE_EXE VERSION
import re
import struct
import subprocess
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIZES = [16, 24, 32, 48, 256]
# The loader ships beside the program; everything else must come with Windows itself.
ALLOWED_DLLS = {
    "webview2loader.dll", "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "msvcrt.dll", "ucrtbase.dll",
    "comctl32.dll", "ws2_32.dll", "bcrypt.dll", "version.dll",
}
REQUIRED_DLLS = {"webview2loader.dll", "user32.dll"}


def resources(dump):
    """{(type, id): (rva, size)} from objdump's resource directory tree."""
    found, kind, name = {}, None, None
    for line in dump.splitlines():
        entry = re.match(r"^[0-9a-f]{3}( +)Entry: ID: 0x([0-9a-f]+)", line)
        if entry:
            depth = len(entry.group(1))
            if depth == 3:
                kind = int(entry.group(2), 16)
            elif depth == 5:
                name = int(entry.group(2), 16)
            continue
        leaf = re.search(r"Leaf: Addr: 0x([0-9a-f]+), Size: 0x([0-9a-f]+)", line)
        if leaf:
            found[(kind, name)] = (int(leaf.group(1), 16), int(leaf.group(2), 16))
    return found


def image_base(dump):
    return int(re.search(r"^ImageBase\s+([0-9a-f]+)", dump, re.M).group(1), 16)


def sections(path, objdump):
    """[(vma, size, file offset)] of the sections, for reading resource bytes."""
    out = subprocess.run([objdump, "-h", path], check=True, capture_output=True, text=True).stdout
    rows = []
    for m in re.finditer(r"^\s*\d+\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)",
                         out, re.M):
        rows.append((int(m.group(2), 16), int(m.group(1), 16), int(m.group(3), 16)))
    return rows


def read_rva(data, rows, base, rva, size):
    for vma, length, offset in rows:
        start = rva + base - vma
        if 0 <= start and start + size <= length:
            return data[offset + start:offset + start + size]
    raise ValueError("address 0x%x is in no section" % rva)


def version_strings(block):
    """{key: value} of a VS_VERSIONINFO's string table: each String is a header of three
    WORDs, its key and its value, NUL-ended UTF-16 and padded to 32 bits."""
    strings = {}
    position = 0
    while position + 6 <= len(block):
        length, value_length, is_text = struct.unpack_from("<HHH", block, position)
        if length == 0:
            break
        key_end = block.index(b"\0\0", position + 6)
        while (key_end - position) % 2:
            key_end = block.index(b"\0\0", key_end + 1)
        key = block[position + 6:key_end].decode("utf-16-le")
        if key == "VarFileInfo":
            break
        value_start = (key_end + 2 + 3) & ~3
        if is_text == 1 and value_length and key not in ("StringFileInfo", "VarFileInfo"):
            value = block[value_start:value_start + 2 * value_length].decode("utf-16-le")
            strings[key] = value.rstrip("\0")
            position = (position + length + 3) & ~3
        else:
            # A block: its children follow its key (and its value, for the root).
            position = value_start + (value_length if key == "VS_VERSION_INFO" else 0)
            position = (position + 3) & ~3
    return strings


def main():
    objdump, exe, version = sys.argv[1], sys.argv[2], sys.argv[3]
    dump = subprocess.run([objdump, "-p", exe], check=True, capture_output=True,
                          text=True).stdout
    data = open(exe, "rb").read()
    failures = []

    if not re.search(r"^Subsystem\s+00000002", dump, re.M):
        failures.append("not a Windows GUI subsystem program")
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
    for dll in sorted(dlls - ALLOWED_DLLS):
        failures.append("imports a DLL that Windows does not bring: " + dll)
    for dll in sorted(REQUIRED_DLLS - dlls):
        failures.append("does not import " + dll)

    found = resources(dump)
    rows, base = sections(exe, objdump), image_base(dump)
    if (RT_GROUP_ICON, 101) not in found:
        failures.append("no icon group 101")
    else:
        group = read_rva(data, rows, base, *found[(RT_GROUP_ICON, 101)])
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = []
        for i in range(count):
            width, height, _, _, _, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", group,
                                                                         6 + 14 * i)
            sizes.append(width or 256)
            if (height or 256) != (width or 256) or bits != 32:
                failures.append("icon image %d is not square with 32 bits a pixel" % icon_id)
            if (RT_ICON, icon_id) not in found:
                failures.append("icon image %d of group 101 is missing" % icon_id)
        if sorted(sizes) != ICON_SIZES:
            failures.append("icon group 101 has sizes %s, not %s" % (sorted(sizes), ICON_SIZES))
    if (RT_MANIFEST, 1) not in found:
        failures.append("no manifest 1")
    else:
        manifest = read_rva(data, rows, base, *found[(RT_MANIFEST, 1)]).decode("utf-8")
        if not re.search(r'requestedExecutionLevel\s+level="asInvoker"\s+uiAccess="false"',
                         manifest):
            failures.append("manifest 1 does not ask for asInvoker:\n" + manifest)
        if re.search(r"dpiAware|dpiAwareness", manifest):
            failures.append("manifest 1 declares a DPI awareness:\n" + manifest)
    if (RT_VERSION, 1) not in found:
        failures.append("no version resource 1")
    else:
        strings = version_strings(read_rva(data, rows, base, *found[(RT_VERSION, 1)]))
        expected = {"FileDescription": "Quelvane", "ProductName": "Quelvane",
                    "FileVersion": version, "ProductVersion": version,
                    "OriginalFilename": "quelvane.exe"}
        for key, value in expected.items():
            if strings.get(key) != value:
                failures.append("version resource: %s is %r, not %r" % (key, strings.get(key),
                                                                        value))
        for key in ("CompanyName", "LegalCopyright"):
            if not strings.get(key):
                failures.append("version resource: no " + key)

    for failure in failures:
        print("FAIL: " + failure)
    print("%s: %d imports (%s), %d resources" % (exe, len(dlls), ", ".join(sorted(dlls)),
                                                 len(found)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
