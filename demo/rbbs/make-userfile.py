#!/usr/bin/python3
"""Writes USERS, the demo board's user file: one 128-byte record per caller.

Text fields are blank-filled, whole numbers 16-bit and reals IEEE single precision, all least
significant byte first, as the board keeps them. Run it again after changing a caller below;
the file comes out the same byte for byte for the same callers.
"""

import os
import struct
import sys

# name, password, level, calls, highest message read, protocol letter, lines per page, city,
# downloads today, bytes downloaded today, total bytes downloaded, last called, new-files mark,
# total downloads, total uploads
CALLERS = [
    ("PAT OPERATOR", "DEMOSYS", 10, 1234, 812, "Z", 24, "THE BOARD ROOM",
     0, 0, 4_718_592, "12-01-94 08:00", "Y  ", 96, 48),
    ("JANE CALLER", "JANE1", 5, 17, 230, "z", 23, "SPRINGFIELD IL",
     1, 20_000, 512_000, "11-30-94 20:15", "Y  ", 41, 7),
    ("RALPH READER", "BOOKS", 2, 3, 12, "X", 24, "SHELBYVILLE IL",
     0, 0, 0, "11-28-94 19:02", "N  ", 0, 0),
]


def text(value, width):
    data = value.encode("cp437")
    if len(data) > width:
        raise ValueError(f"{value!r} is longer than {width} bytes")
    return data.ljust(width, b" ")


def record(name, password, level, calls, highest, protocol, lines_per_page, city,
           downloads_today, bytes_today, total_bytes, last_called, new_files,
           total_downloads, total_uploads):
    options = struct.pack("<hhc7sB1s", calls, highest, protocol.encode("ascii"), bytes(7),
                          lines_per_page, bytes(1))
    data = (text(name, 31) + text(password, 15) + struct.pack("<h", level) + options
            + text(city, 24) + bytes(3)
            + struct.pack("<ffff", downloads_today, bytes_today, total_bytes, 0)
            + text(last_called, 14) + text(new_files, 3)
            + struct.pack("<hhh", total_downloads, total_uploads, 0))
    assert len(data) == 128
    return data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "USERS")
    with open(out, "wb") as f:
        for caller in CALLERS:
            f.write(record(*caller))


if __name__ == "__main__":
    main()
