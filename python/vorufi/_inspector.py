"""Files as the vorufi command tells them: the inspector's documents
(libvorufi_inspect.so, the command's own code) turned into Python."""

import ctypes
import errno
import os

from ._native import CATALOG, FileError, encoded_path, inspect, run_calls, whole_version

KINDS = CATALOG["kinds"]
PARTIAL = 1  # VORUFI_INSPECT_PARTIAL
FORCE = 2  # VORUFI_INSPECT_FORCE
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


def _raw_as_bytes(document):
    """The document with each raw field's hex text (or list of them) as bytes."""
    for section in document["sections"].values():
        for field in section["fields"].values():
            if field["type"] == "raw":
                value = field["value"]
                field["value"] = ([bytes.fromhex(v) for v in value] if isinstance(value, list)
                                  else bytes.fromhex(value))
    return document


def read(path, kind=None, sections=None, partial=False, encoding=None):
    """Every section of a file (or those named) as `vorufi show --json` gives them.

    A dict with the file's kind, version, size and damage, and under
    "sections" each section's reader and its fields by layout name, each
    with its type, offset, width, value and whether it is a substitute
    (a fixed or older-form value, the field not being in a file this old).
    The one difference from the command's JSON: a raw field's value is
    bytes (a list of bytes for a field of blocks), where JSON has hex text.
    FileError for a file that is missing, damaged or of another kind;
    ValueError for a kind, section or encoding that does not exist.

    With partial=True (`vorufi show --partial`) a damaged file gives every
    section that it holds whole, and "cut" names the others, each with its
    reason. `encoding` is how stored text is shown, as `--encoding` takes
    it (cp1252 by default, utf-8 for archives written on Linux, or
    latin-1); bytes that do not decode read as \\xNN.
    A version or float that is no finite number is None, with a "note".
    """
    return _raw_as_bytes(inspect("vorufi_inspect_read", encoded_path(path), _kind_name(kind),
                                 _section_names(sections), PARTIAL if partial else 0,
                                 None if encoding is None else encoding.encode()))


def whole(path, kind=None):
    """The version of a whole file as `vorufi show` gives it (0.61), without
    a document: FileError unless the file is whole (of `kind`, if given)."""
    return whole_version(encoded_path(path), _kind_name(kind))


def diff(a, b, kind=None):
    """`vorufi diff --json` of two files: their differing fields, size and version."""
    return inspect("vorufi_inspect_diff", encoded_path(a), encoded_path(b), _kind_name(kind))


def create(kind, path, overwrite, force=False):
    """Lays down the default file of `kind` at `path` as `vorufi new` does.

    A name with another kind's extension is refused (ValueError) unless
    `force`, as `vorufi new --force`. An existing path is refused (FileError, errno EEXIST) unless
    `overwrite`, when the file is first emptied, so that nothing of it
    outlives the new one. The new file is checked as `vorufi info --kind`
    tells it: FileError unless it is whole (and current, for a kind with
    upgrades).
    """
    path = os.fspath(path)
    plan = inspect("vorufi_inspect_creating", encoded_path(path), kind.encode(),
                   FORCE if force else 0)
    if os.path.lexists(path):
        if not overwrite:
            raise FileError(f"{path}: already exists; give overwrite=True to replace it",
                            path=path, errno=errno.EEXIST)
        try:
            os.truncate(path, 0)
        except FileNotFoundError:
            pass  # a link to nothing: the creator makes what it names
        except OSError as e:
            raise FileError(f"{path}: cannot be replaced: {e.strerror}", path=path,
                            errno=e.errno) from None
    run_calls(plan["calls"], path)
    made = identify(path, kind)
    if made["damaged"] or made["current"] is False:
        reason = made["damage"][0] if made["damage"] else f"version {made['version']}"
        raise FileError(f"{path}: made, but not a whole current file: {reason}", path=path)
