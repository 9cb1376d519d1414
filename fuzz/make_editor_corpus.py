#!/usr/bin/env python3
# Writes the editor target's seed corpus: short operation sequences in the byte form that
# editor_fuzz.cc decodes (an operation byte, then its texts and numbers).
import os
import struct

POOL = ["", "a", "b", "window", " a ", "[x", "k=v", "#c", ";c", "//c", "x\ny", "]", "1",
        "TRUE", "-7e3", "#c\n", "\n", "#a\n\n#b\n"]


def t(text):
    """A text: its place in the pool, or 0xc0 + length and the raw bytes."""
    if text in POOL:
        return bytes([POOL.index(text)])
    raw = text.encode()
    return bytes([0xc0 + len(raw)]) + raw


def op(number, *parts):
    return bytes([number]) + b"".join(parts)


SET, SET_STRING, SET_INT, SET_DOUBLE, SET_BOOL = 0, 1, 2, 3, 4
SET_COMMENT, SET_RIGHT, DELIMITER, REMOVE_KEY, REMOVE_SECTION = 5, 6, 7, 8, 9
SAVE, LOAD_SAVED, LOAD_RAW, LOOKUP, EDIT_ITEMS, READ = 10, 11, 12, 13, 14, 15

LARGE = b"[s]\n" + b"".join(b"k%d=v%d\n" % (i, i) for i in range(30))
MANY = b"".join(b"[%c]\nk=%d\n" % (ord("a") + i, i) for i in range(14))

SEEDS = {
    "set-save-load": op(SET, t("window"), t("win_width"), t("1226"), t("px")) +
    op(SET_INT, t("window"), t("win_height"), struct.pack(">i", -42)) +
    op(SET_DOUBLE, t("a"), t("b"), struct.pack(">d", 2.5)) +
    op(SET_BOOL, t(""), t("a"), b"\x01") + op(SAVE) + op(LOAD_SAVED) +
    op(LOOKUP, t("window"), t("win_width")),
    "comments": op(SET_STRING, t("a"), t("k"), t("v")) + op(SET_COMMENT, t("a"), t(""), t("#c\n")) +
    op(SET_RIGHT, t("a"), t("k"), t("note")) + op(SET_COMMENT, t("a"), t("k"), t("#c")) +
    op(SAVE) + op(READ, t("a"), t("k")),
    "delimiters": op(SET, t("a"), t("k"), t("v"), t("x")) + op(DELIMITER, b"\x01") +
    op(SET, t("a"), t("j"), t("w"), t("y")) + op(DELIMITER, b"\x02") + op(SAVE) +
    op(DELIMITER, b"\x03") + op(SAVE) + op(LOAD_SAVED),
    "remove": op(SET_STRING, t("a"), t("k"), t("1")) + op(SET_STRING, t("a"), t("k"), t("2")) +
    op(REMOVE_KEY, t("a"), t("k")) + op(LOOKUP, t("a"), t("k")) + op(REMOVE_SECTION, t("")) +
    op(SET_STRING, t(""), t("top"), t("v")) + op(REMOVE_SECTION, t("a")) + op(SAVE),
    "hostile-texts": op(SET_STRING, t("[x"), t("k=v"), t("x\ny")) +
    op(SET_STRING, t(" a "), t("#c"), t("]")) +
    op(SET_DOUBLE, t("b"), t("d"), struct.pack(">d", 1e70)) + op(SAVE) + op(LOAD_SAVED) +
    op(READ, t("b"), t("d")),
    "load-raw-then-edit": op(LOAD_RAW, bytes([24]), b"[window]\nwin_width=800\n") +
    op(SET_INT, t("window"), t("win_width"), struct.pack(">i", 1024)) +
    op(EDIT_ITEMS, t("window"), b"\x00\x00\x00", t("k"), t("v")) + op(LOOKUP, t("window"), t("k")) +
    op(EDIT_ITEMS, t("window"), b"\x01\x00\x00") + op(LOOKUP, t("window"), t("k")) +
    op(READ, t("window"), t("k")),
    # A section large enough to be indexed, changed through its pointer in each way.
    "large-section-edits": op(LOAD_RAW, bytes([len(LARGE)]), LARGE) + op(LOOKUP, t("s"), t("k10")) +
    op(EDIT_ITEMS, t("s"), b"\x01\x04\x00") +
    op(EDIT_ITEMS, t("s"), b"\x00\x02\x00", t("k10"), t("new")) + op(LOOKUP, t("s"), t("k10")) +
    op(EDIT_ITEMS, t("s"), b"\x04\x14\x00", t("k5")) + op(LOOKUP, t("s"), t("k5")) +
    op(EDIT_ITEMS, t("s"), b"\x02\x01\x1c") + op(LOOKUP, t("s"), t("k1")) +
    op(EDIT_ITEMS, t("s"), b"\x03\x00\x00") + op(LOOKUP, t("s"), t("k3")) +
    op(SET_STRING, t("s"), t("k3"), t("v")) + op(EDIT_ITEMS, t("s"), b"\x06\x00\x00") +
    op(LOOKUP, t("s"), t("k3")) + op(SAVE) + op(LOAD_SAVED),
    # Enough sections for their names to be indexed; one renamed to another's name and away.
    "many-sections-rename": op(LOAD_RAW, bytes([len(MANY)]), MANY) + op(LOOKUP, t("c"), t("k")) +
    op(EDIT_ITEMS, t("c"), b"\x07\x00\x00", t("m")) + op(LOOKUP, t("m"), t("k")) +
    op(LOOKUP, t("c"), t("k")) + op(EDIT_ITEMS, t("m"), b"\x07\x00\x00", t("a")) +
    op(LOOKUP, t("a"), t("k")) + op(REMOVE_SECTION, t("a")) + op(LOOKUP, t("a"), t("k")) +
    op(SET_STRING, t("c"), t("k"), t("v")) + op(SAVE) + op(LOAD_SAVED) + op(LOOKUP, t("c"), t("k")),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "editor")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
