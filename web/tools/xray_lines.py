"""Writes the X-ray line energies of every element as JSON, from HyperSpy's
element database, for the page's line markers.

    /usr/bin/python3 web/tools/xray_lines.py OUT.json

{"Fe": {"Z": 26, "lines": {"Ka": [6.4039, 1.0], ...}}, ...}: energy in keV
and the line's weight relative to the strongest of its family.
"""
import json
import sys

from hyperspy.misc.elements import elements


def table():
    out = {}
    for symbol, element in elements.items():
        lines = element.get("Atomic_properties", {}).get("Xray_lines", {})
        if not lines:
            continue
        out[symbol] = {
            "Z": element["General_properties"]["Z"],
            "lines": {name: [line["energy (keV)"], line["weight"]]
                      for name, line in sorted(lines.items())},
        }
    return dict(sorted(out.items(), key=lambda item: item[1]["Z"]))


if __name__ == "__main__":
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        json.dump(table(), f, separators=(",", ":"))
