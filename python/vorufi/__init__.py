"""Read, write, create and upgrade the microanalysis workstation's files
through libvorufi32.so, as the vorufi command tells them (its inspector,
libvorufi_inspect.so, decides kinds, damage and how values read).

    import vorufi
    s = vorufi.Spectrum("sample.spc")
    s.channels, s.label, s.version
    vorufi.read("settings.qzf")      # as `vorufi show --json` gives it
    vorufi.load("archive/", ev_per_channel=10)   # a HyperSpy stack
"""

import os

from ._inspector import KINDS, create, diff, identify, read
from ._load import LoadWarning, load
from ._native import EncodingError, FileError, encoded_path, inspect, run_calls
from ._spectrum import Spectrum
from ._version import __version__

__all__ = ["EncodingError", "FileError", "LoadWarning", "Spectrum", "create_default", "diff",
           "identify", "kinds", "load", "read", "upgrade"]


def kinds():
    """The names of the file kinds, as `read(..., kind=)` and `create_default` take them."""
    return [k["name"] for k in KINDS]


def create_default(kind, path, overwrite=False, force=False):
    """Lays down the default file of `kind` at `path`, as `vorufi new` makes it.

    An existing path is refused (FileError, errno EEXIST) unless
    `overwrite=True`, which replaces the whole file: it is emptied first
    (keeping its permissions; a link's target is the file replaced), so
    the new file is always one that `identify(path, kind)` calls intact
    and current. A name with another kind's extension (a spectrum named
    x.cfg) is refused, ValueError as `vorufi new` refuses it, unless
    `force=True`. ValueError for a kind that does not exist or has no creator.
    """
    create(kind, path, overwrite, force)


def upgrade(path, kind=None):
    """Brings an older file to the layout this release writes, all or nothing,
    as `vorufi upgrade` does; True when it was older, False when it was current.
    The file keeps its own header value and stores its full path."""
    path = os.fspath(path)
    plan = inspect("vorufi_inspect_upgrading", encoded_path(path),
                   None if kind is None else kind.encode())
    run_calls(plan["calls"], plan["path"])
    return not plan["current"]
