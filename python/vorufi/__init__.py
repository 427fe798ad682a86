"""Read, write, create and upgrade the microanalysis workstation's files
through libvorufi32.so.

    import vorufi
    s = vorufi.Spectrum("sample.spc")
    s.channels, s.label, s.version
    vorufi.read("settings.qzf")      # as `vorufi show --json` gives it
"""

import ctypes
import os
import struct

from ._layouts import kind_named, read, whole
from ._native import FileError, call
from ._spectrum import Spectrum
from ._version import __version__

__all__ = ["FileError", "Spectrum", "create_default", "kinds", "read", "upgrade"]


def kinds():
    """The names of the file kinds, as `read(..., kind=)` and `create_default` take them."""
    from ._layouts import KINDS
    return [k["name"] for k in KINDS]


def _f32_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


# What `vorufi new KIND` calls for each kind: the library's creator, and
# for the oxide table the empty table that makes its file whole.
_CREATORS = {
    "spc": lambda p: call("create_spc", p, 0, ctypes.byref(ctypes.c_uint32(0)),
                          ctypes.byref(ctypes.c_uint32(0))),
    "qzf": lambda p: call("create_def_qzf", p, 0),
    "std": lambda p: call("create_def_std", p, 0),
    "sem": lambda p: call("create_def_sem", p, _f32_bits(3.2), 0),
    "oxide": lambda p: (call("create_oxide", p, 0),
                        call("write_oxide_table", p, ctypes.create_string_buffer(400))),
    "pei": lambda p: call("create_pei", p, 0),
    "extscan": lambda p: call("create_def_extscan_prms", p, 3.2, 0),
    "cfg": lambda p: call("create_def_cfg", p, 0),
    "csp": lambda p: call("csp_create_def_cfg", p, 0),
}


def create_default(kind, path):
    """Lays down the default file of `kind` at `path` (replacing what is there)."""
    chosen = kind_named(kind)
    if not chosen["has_creator"] or kind not in _CREATORS:
        raise ValueError(f"the library has no creator for the kind {kind!r} ({chosen['title']})")
    path = os.fspath(path)
    if os.path.isdir(path):
        raise FileError(f"{os.fsdecode(path)}: is a directory", path=os.fsdecode(path))
    _CREATORS[kind](path)


def upgrade(path, kind=None):
    """Brings an older file to the layout this release writes, all or nothing,
    as `vorufi upgrade` does; True when it was older, False when it was current."""
    path = os.fspath(path)
    found = whole(path, kind)
    upgrader = found.kind["upgrader"]
    if upgrader is None:
        raise ValueError(f"a {found.kind['title']} has no upgrade")
    if found.current:
        return False
    # The file keeps the header value its creator wrote at offset 4, and
    # stores its full path as its name, as the command leaves them.
    with open(path, "rb") as f:
        f.seek(4)
        raw = f.read(4)
    header_value = struct.unpack("<I", raw)[0] if len(raw) == 4 else 0
    call(upgrader, os.path.normpath(os.path.abspath(path)), header_value)
    return True
