"""Lays down the browser tests' files with the native library (the vorufi
package on the release build), as the command's own tests make them:

    python3 make_fixtures.py DIR

peak.spc   4096 channels, peaks at the Fe and Cu K lines at 10 eV a channel
flat.spc   4096 channels of 100, another label
old.spc    peak.spc stamped with version 0.45, for the upgrade
damaged.spc  a channel count of 5000 stored
q.qzf      the default quantification settings file
notes.txt  no kind of ours
tree/      a folder: 2.spc, sub/10.spc, sub/9.spc, readme.txt
many/      150 spectra, old and new, more than one batch of the page's workers
"""
import os
import shutil
import struct
import sys

import numpy as np
import vorufi

out = sys.argv[1]
os.makedirs(os.path.join(out, "tree", "sub"), exist_ok=True)
x = np.arange(4096)
peaks = 40 + sum(h * np.exp(-((x - c) / 9.0) ** 2) for c, h in ((640, 5000), (705, 700), (805, 2500)))
vorufi.Spectrum.create(os.path.join(out, "peak.spc"), peaks.astype(np.int32), label="Fe and Cu")
vorufi.Spectrum.create(os.path.join(out, "flat.spc"), np.full(4096, 100, np.int32), label="flat 100")


def patched(src, dst, offset, data):
    shutil.copyfile(os.path.join(out, src), os.path.join(out, dst))
    with open(os.path.join(out, dst), "r+b") as f:
        f.seek(offset)
        f.write(data)


patched("peak.spc", "old.spc", 0, struct.pack("<f", 0.45))
patched("peak.spc", "damaged.spc", 32, struct.pack("<h", 5000))
vorufi.create_default("qzf", os.path.join(out, "q.qzf"))
with open(os.path.join(out, "notes.txt"), "w") as f:
    f.write("not a file of the workstation\n")
for name in ("2.spc", "sub/10.spc", "sub/9.spc"):
    shutil.copyfile(os.path.join(out, "flat.spc"), os.path.join(out, "tree", name))
shutil.copyfile(os.path.join(out, "notes.txt"), os.path.join(out, "tree", "readme.txt"))
os.makedirs(os.path.join(out, "many"))
for i in range(150):
    shutil.copyfile(os.path.join(out, ("old.spc", "flat.spc", "damaged.spc")[i % 3]),
                    os.path.join(out, "many", f"{i}.spc"))
