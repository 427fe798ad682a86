"""Files as the vorufi command tells them: the inspector's documents
(libvorufi_inspect.so, the command's own code) turned into Python."""

import ctypes
import os

from ._native import CATALOG, encoded_path, inspect, whole_version

KINDS = CATALOG["kinds"]
PARTIAL = 1  # VORUFI_INSPECT_PARTIAL
KIND_BY_NAME = {kind["name"]: kind for kind in KINDS}


def _kind_name(kind):
    return None if kind is None else kind.encode()


def _section_names(sections):
    """None for every section, else a NULL-terminated array of the names."""
    if sections is None:
        return None
    if isinstance(sections, str):
        sections = [sections]
    names = [os.fsencode(name) for name in sections]
    return (ctypes.c_char_p * (len(names) + 1))(*names, None)


def identify(path, kind=None):
    """The file as `vorufi info --json` gives it: kind, version, size and damage."""
    return inspect("vorufi_inspect_identify", encoded_path(path), _kind_name(kind))


def read(path, kind=None, sections=None, partial=False, encoding=None):
    """Every section of a file (or those named) as `vorufi show --json` gives them.

    A dict with the file's kind, version, size and damage, and under
    "sections" each section's reader and its fields by layout name, each
    with its type, offset, width, value and whether it is a substitute
    (a fixed or older-form value, the field not being in a file this old).
    FileError for a file that is missing, damaged or of another kind;
    ValueError for a kind, section or encoding that does not exist.

    With partial=True (`vorufi show --partial`) a damaged file gives every
    section that it holds whole, and "cut" names the others, each with its
    reason. `encoding` is how stored text is shown (`--encoding`): "cp1252"
    (the workstation's code page, the default), "utf-8" for archives
    written on Linux, or "latin-1"; bytes that do not decode read as \\xNN.
    A version or float that is no finite number is None, with a "note".
    """
    return inspect("vorufi_inspect_read", encoded_path(path), _kind_name(kind),
                   _section_names(sections), PARTIAL if partial else 0,
                   None if encoding is None else encoding.encode())


def whole(path, kind=None):
    """The version of a whole file as `vorufi show` gives it (0.61), without
    a document: FileError unless the file is whole (of `kind`, if given)."""
    return whole_version(encoded_path(path), _kind_name(kind))


def diff(a, b, kind=None):
    """The fields that differ between two files of one kind, as `vorufi diff --json` gives them."""
    return inspect("vorufi_inspect_diff", encoded_path(a), encoded_path(b), _kind_name(kind))
