"""Files read as the vorufi command shows them, from the command's own
descriptions (_layouts.json, made by the build from the library's tables):
the kind told from the name and checked against size and version, then
each section's reader called with one zeroed buffer per parameter."""

import ctypes
import functools
import math
import os
import stat
import struct

from ._native import LAYOUTS, FileError, call_sorted


def f32(x):
    """The single-precision value a description's number stands for."""
    if isinstance(x, str):
        x = float(x)
    return struct.unpack("<f", struct.pack("<f", x))[0]


@functools.lru_cache(maxsize=256)  # few values recur (a version, a default), over many files
def _shortest(f):
    """The shortest decimal that reads back as the same single-precision value."""
    for digits in range(1, 10):
        text = "%.*g" % (digits, f)
        if f32(float(text)) == f:
            return float(text)
    return f


def float_json(f):
    if math.isnan(f):
        return "nan"
    if math.isinf(f):
        return "inf" if f > 0 else "-inf"
    return _shortest(f)


def float_text(f):
    if math.isnan(f):
        return "nan"
    if math.isinf(f):
        return "inf" if f > 0 else "-inf"
    text = repr(_shortest(f))
    return text[:-2] if text.endswith(".0") else text


def _prepare(kind):
    for key in ("written_version", "oldest_version"):
        kind[key] = f32(kind[key])
    for step in kind["size_needed"]:
        step["from"] = f32(step["from"])
    marks = kind["content_marks"]
    if marks:
        marks["nonzero_since"] = f32(marks["nonzero_since"])
        marks["name"] = bytes.fromhex(marks["name"])
    for section in kind["sections"]:
        for field in section["fields"]:
            field["moved_in"] = f32(field["moved_in"])
            gate = field["gate"]
            if "threshold" in gate:
                gate["threshold"] = f32(gate["threshold"])
    return kind


KINDS = [_prepare(kind) for kind in LAYOUTS["kinds"]]
MIN_FORMAT_VERSION = f32(LAYOUTS["constants"]["MIN_FORMAT_VERSION"])
KIND_BY_NAME = {kind["name"]: kind for kind in KINDS}


def kind_named(name):
    try:
        return KIND_BY_NAME[name]
    except KeyError:
        raise ValueError(f"unknown kind {name!r} (known: {', '.join(KIND_BY_NAME)})") from None


def _extension(path):
    return os.path.splitext(os.fsdecode(path))[1].lower()


def _version_at(fd, offset):
    raw = os.pread(fd, 4, offset)
    return struct.unpack("<f", raw)[0] if len(raw) == 4 else math.nan


def _content_matches(kind, fd, version):
    """Whether the content is this kind's beyond its size and version: the
    marks that tell apart kinds of one extension, borne or lacked."""
    marks = kind["content_marks"]
    if not marks:
        return True
    nonzero = os.pread(fd, marks["nonzero_width"], marks["nonzero_offset"])
    borne = (version >= marks["nonzero_since"] and len(nonzero) == marks["nonzero_width"]
             and any(nonzero))
    if not borne:
        borne = os.pread(fd, len(marks["name"]), marks["name_offset"]) == marks["name"]
    return borne == marks["marked"]


def _kind_of_extension(path, fd):
    """The first kind of the extension whose content test the file passes."""
    extension = _extension(path)
    for kind in KINDS:
        if extension in kind["extensions"] and _content_matches(
                kind, fd, _version_at(fd, kind["version_offset"])):
            return kind
    return None


def size_needed(kind, version):
    """The bytes that a whole file of `version` holds at least."""
    needed = kind["layout_size"]
    for step in kind["size_needed"]:
        if version >= step["from"]:
            needed = step["bytes"]
    return needed


def _damage(kind, size, version):
    found = []
    needed = size_needed(kind, version)
    if size < needed:
        found.append(f"shorter than its layout ({size} of {needed} bytes)")
    elif kind["exact_size"] and size > kind["layout_size"]:
        found.append(f"longer than its layout ({size} of {kind['layout_size']} bytes)")
    if math.isnan(version):
        found.append("its version is not a number")
    elif not version >= kind["oldest_version"]:
        found.append(f"its version {float_text(version)} is below {float_text(kind['oldest_version'])}")
    elif version > kind["written_version"]:
        found.append(f"its version {float_text(version)} is newer than this release writes "
                     f"({float_text(kind['written_version'])})")
    return found


class Identified:
    __slots__ = ("kind", "size", "version", "damage")

    def __init__(self, kind, size, version, damage):
        self.kind, self.size, self.version, self.damage = kind, size, version, damage

    @property
    def current(self):
        return self.version == self.kind["written_version"]


def identify(path, kind=None):
    """The file's kind (`kind` or from its extension), checked against its content.

    FileError for a missing file, a directory or other non-regular file, an
    unknown extension, or content that is whole as another kind.
    """
    shown = os.fsdecode(path)
    chosen = kind_named(kind) if isinstance(kind, str) else kind
    try:
        # Without blocking on a FIFO, and one open for size and versions.
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    except FileNotFoundError:
        raise FileError(f"{shown}: no such file", path=shown) from None
    except ValueError:  # a NUL byte: no file has such a name
        raise FileError(f"{shown!r}: a path with a NUL byte", path=shown) from None
    except OSError as e:
        if os.path.isdir(path):
            raise FileError(f"{shown}: is a directory", path=shown) from None
        raise FileError(f"{shown}: cannot be opened for reading ({e.strerror})",
                        path=shown) from None
    try:
        st = os.fstat(fd)
        if stat.S_ISDIR(st.st_mode):
            raise FileError(f"{shown}: is a directory", path=shown)
        if not stat.S_ISREG(st.st_mode):
            raise FileError(f"{shown}: not a regular file", path=shown)
        forced = chosen is not None
        chosen = chosen or _kind_of_extension(path, fd)
        if chosen is None:
            known = ", ".join(dict.fromkeys(e for k in KINDS for e in k["extensions"]))
            raise FileError(f"{shown}: cannot tell its kind from the name (known extensions: "
                            f"{known}); give kind=", path=shown)
        version = _version_at(fd, chosen["version_offset"])
        found = Identified(chosen, st.st_size, version, _damage(chosen, st.st_size, version))
        if not found.damage:
            return found
        # Whole as another kind, whose content test it passes too: the name
        # (or the kind given) is wrong, not the file; unless the kinds share
        # the extension, when the file is the other's.
        for other in KINDS:
            if other is chosen or not other["told_by_content"]:
                continue
            other_version = _version_at(fd, other["version_offset"])
            if not _damage(other, st.st_size, other_version) and _content_matches(
                    other, fd, other_version):
                if not forced and _extension(path) in other["extensions"]:
                    return Identified(other, st.st_size, other_version, [])
                raise FileError(f"{shown}: holds a {other['title']} (version "
                                f"{float_text(other_version)}, {st.st_size} bytes), not a "
                                f"{chosen['title']}", path=shown)
        return found
    finally:
        os.close(fd)


def whole(path, kind=None):
    found = identify(path, kind)
    if found.damage:
        shown = os.fsdecode(path)
        raise FileError(f"{shown}: damaged: {found.damage[0]}", path=shown)
    return found


_ELEMENT = {"i16": ("<h", 2), "i32": ("<i", 4), "f32": ("<f", 4), "u8": ("<B", 1), "raw": (None, 1)}


def _type_of(field, element):
    if field["shown"] in ("flag", "text"):
        return field["shown"]
    return {"f32": "float", "raw": "raw"}.get(element, "integer")


def _value(field, element, data):
    if field["shown"] == "text":
        block = field["block"] or len(data) or 1  # nothing delivered: no names
        items = [data[at:at + block].split(b"\0", 1)[0].decode("latin-1")
                 for at in range(0, len(data), block)]
    elif element == "raw":
        if not field["block"]:
            return data.hex()
        items = [data[at:at + field["block"]].hex() for at in range(0, len(data), field["block"])]
    else:
        code, size = _ELEMENT[element]
        items = [v for (v,) in struct.iter_unpack(code, data[:len(data) - len(data) % size])]
        if element == "f32":
            items = [float_json(v) for v in items]
        elif field["shown"] == "flag":
            items = [v != 0 for v in items]
    # A field of one element (or a counted field) is shown as that element.
    if len(items) == 1 and field["count_param"] is None and not field["block"]:
        return items[0]
    return items


def _gate_holds(gate, version):
    if gate["kind"] == "always":
        return True
    return version >= gate["threshold"] if gate["kind"] == "at_least" else version > gate["threshold"]


def _substitute_note(gate, past_end):
    if past_end:
        return "not in this file: it ends before this field does"
    when = "up to" if gate["kind"] == "above" else "before"
    return f"substitute: not in files {when} {float_text(gate['threshold'])}"


def _buffers(section):
    """One zeroed buffer per parameter, as wide as its field."""
    buffers = [None] * len(section["fields"])
    for field in section["fields"]:
        buffers[field["param"]] = ctypes.create_string_buffer(max(field["width"], 4))
    return buffers


def _record_count(path, section):
    count = ctypes.c_int32()
    call_sorted(section["records_counted_by"], path, (), (ctypes.byref(count),))
    return max(count.value, 0)


def raw_section(path, found, section):
    """Calls the section's reader (once per record, each record's index its
    last argument, for a repeated one): the bytes delivered into each
    parameter, the records one after another; None when the reader refuses
    the file as older than every field of the section."""
    fields = section["fields"]
    counted = section["records_counted_by"] is not None
    records = _record_count(path, section) if counted else 1
    delivered = [b""] * len(fields)
    version = found.version
    for record in range(records):
        buffers = _buffers(section)
        arguments = section["arguments"] + [record] if counted else section["arguments"]
        try:
            call_sorted(section["reader"], path, arguments, buffers)
        except FileError as e:
            if (e.status == "FI_BAD_VERSION" and version >= MIN_FORMAT_VERSION
                    and not any(_gate_holds(f["gate"], version) for f in fields)):
                return None
            raise
        if not counted:
            return [b.raw for b in buffers]
        for field in fields:
            at = field["param"]
            delivered[at] += buffers[at].raw[:field["width"]]
    return delivered


def read_section(path, found, section):
    delivered = raw_section(path, found, section)
    refused_as_older = delivered is None
    params = section["params"]
    version = found.version
    out = {}
    for field in section["fields"]:
        element = params[field["param"]]
        if refused_as_older:
            data = b""
        elif section["records_counted_by"] is None:
            data = delivered[field["param"]][:field["width"]]
        else:
            data = delivered[field["param"]]
        if field["count_param"] is not None and not refused_as_older:
            count_code = "<h" if params[field["count_param"]] == "i16" else "<i"
            count = struct.unpack_from(count_code, delivered[field["count_param"]])[0]
            unit = field["block"] or _ELEMENT[element][1]
            data = data[:max(0, min(count, len(data) // unit)) * unit]
        offset = field["offset"]
        if field["old_offset"] and not version >= field["moved_in"]:
            offset = field["old_offset"]
        past_end = offset + field["width"] > found.size
        substitute = not _gate_holds(field["gate"], version) or past_end
        entry = {"type": _type_of(field, element), "offset": offset, "width": field["width"],
                 "value": _value(field, element, data), "substitute": substitute}
        if substitute:
            entry["note"] = _substitute_note(field["gate"], past_end)
        out[field["name"]] = entry
    return {"reader": section["reader"], "fields": out}


def select_sections(kind, names):
    every = kind["sections"]
    if names is None:
        return every
    if isinstance(names, str):
        names = [names]
    have = [s["name"] for s in every]
    for name in names:
        if name not in have:
            raise ValueError(f"a {kind['title']} has no section {name!r} (it has: {', '.join(have)})")
    return [s for s in every if s["name"] in names]


def read(path, kind=None, sections=None):
    """Every section of a file (or those named) as `vorufi show --json` gives them.

    A dict with the file's kind, version, size and damage, and under
    "sections" each section's reader and its fields by layout name, each
    with its type, offset, width, value and whether it is a substitute
    (a fixed or older-form value, the field not being in a file this old).
    """
    path = os.fspath(path)
    found = whole(path, kind)
    chosen = found.kind
    result = {"file": os.fsdecode(path), "kind": chosen["name"],
              "version": float_json(found.version),
              "current": found.current if chosen["has_upgrades"] else None,
              "size": found.size, "damaged": False, "damage": []}
    result["sections"] = {s["name"]: read_section(path, found, s)
                          for s in select_sections(chosen, sections)}
    return result
