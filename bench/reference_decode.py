#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A plain Python decoder of "SYS " frames into a semicolon CSV, written the way a user
would write it: the peer that ormis-decode is measured against. Not used by the program."""
import sys

NAMES = ["Time", "next command", "received commands", "TLM intervall", "Sensor Mode"]
for i in range(1, 7):
    NAMES += [f"Light Sensor {i}", f"Temp Sensor {i}"]
NAMES += ["Battery Voltage", "Bus Voltage", "Battery Current",
          "MEMS GYRO X Axis", "MEMS GYRO Y Axis", "MEMS GYRO Z Axis",
          "GYRO Temp X Axis", "GYRO Temp Y Axis", "GYRO Temp Z Axis",
          "Magnetometer X Axis", "Magnetometer Y Axis", "Magnetometer Z Axis"]
HEX_LIGHT = {5, 7, 9, 11, 13, 15}
HEX_TEMP = {6, 8, 10, 12, 14, 16}


def hex_value(field):
    digits = ""
    for ch in field:
        if ch in "0123456789ABCDEFabcdef":
            digits += ch
        else:
            break
    if not digits:
        return 0.0
    h = int(digits, 16)
    if h <= 0xFFFF:
        return float(h - 0x10000 if h >= 0x8000 else h)
    if h <= 0xFFFFFFFF:
        return float(h - 0x100000000 if h >= 0x80000000 else h)
    return float(h)


def main():
    src, dst = sys.argv[1], sys.argv[2]
    with open(src, encoding="latin-1", newline=None) as log, \
            open(dst, "w", encoding="latin-1", newline="\r\n") as out:
        out.write("".join(n + ";" for n in NAMES) + "\n")
        for line in log:
            line = line.rstrip("\n").upper()
            at = line.find("SYS ")
            if at < 0:
                continue
            values = [0.0] * 29
            for i, field in enumerate(line[at + 4:].split(" ")[:29]):
                if i in HEX_LIGHT:
                    values[i] = abs(hex_value(field))
                elif i in HEX_TEMP:
                    values[i] = hex_value(field) / 256
                else:
                    try:
                        values[i] = float(field)
                    except ValueError:
                        pass
            out.write("".join(f"{v:.2f};" for v in values) + "\n")


if __name__ == "__main__":
    main()
