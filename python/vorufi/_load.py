"""Spectra as HyperSpy signals: one file, or many as one stack, in memory or lazy."""

import ctypes
import glob
import os
import warnings
from concurrent.futures import ThreadPoolExecutor

import numpy as np

from ._inspector import identify, read
from ._native import CATALOG, FileError, _raise, check, encoded_path, function, inspect

DEFAULT_EV_PER_CHANNEL = CATALOG["default_ev_per_channel"]
MAX_CHANNELS = CATALOG["constants"]["MAX_CHANNELS"]
# Files a lazy stack reads in one chunk: a few MB of channels.
LAZY_CHUNK_FILES = 256
_read_spc_data = function("read_spc_data")


class LoadWarning(UserWarning):
    """What load() says of an archive: the calibration assumed, the files left out."""


LoadWarning.__module__ = "vorufi"


def natural_order(paths):
    """The paths in the order the command takes files (2 before 10), as the
    inspector orders them."""
    paths = list(paths)
    names = [os.fsencode(p) for p in paths]
    array = (ctypes.c_char_p * (len(names) + 1))(*names, None)
    return [paths[i] for i in inspect("vorufi_inspect_natural_order", array)["order"]]


def _is_spectrum(path):
    """Whether the inspector takes a file found by a walk or a pattern for a
    spectrum; a file it cannot open is one to report (it may be one)."""
    try:
        return identify(path)["kind"] == "spc"
    except FileError as e:
        if e.errno:
            return True
        return False  # of no kind the inspector knows by its name


def _found(paths):
    paths = [p for p in paths if os.path.isfile(p) or os.path.islink(p)]
    with ThreadPoolExecutor(_threads()) as pool:
        return natural_order(p for p, taken in zip(paths, pool.map(_is_spectrum, paths)) if taken)


def spectrum_files(source):
    """The files of `source`: a file as it is; a directory's spectra at every
    depth and a glob pattern's, each in natural order; a list, each item so,
    in the order given."""
    if isinstance(source, (list, tuple)):
        return [f for item in source for f in spectrum_files(item)]
    source = os.fspath(source)
    if os.path.isdir(source):
        found = inspect("vorufi_inspect_spectra_under", encoded_path(source))
        for unreadable in found["unreadable"]:
            warnings.warn(f"{unreadable['path']}: cannot be read: {unreadable['reason']}",
                          LoadWarning, stacklevel=3)
        # A link to a spectrum is read like the spectrum: reading changes nothing.
        return natural_order(os.fsdecode(p) if isinstance(p, bytes) else p
                             for p in found["files"] + found["links"])
    if not os.path.lexists(source) and glob.has_magic(source):
        return _found(glob.glob(source, recursive=True))
    return [source]


def _threads():
    return min(8, os.cpu_count() or 1)


def channels(path, count=MAX_CHANNELS):
    """A file's channels as the library reads them, `count` of them (int32)."""
    row = np.zeros(MAX_CHANNELS, dtype=np.int32)
    stored = ctypes.c_int16()
    check("read_spc_data", path, _read_spc_data(1, encoded_path(path), ctypes.byref(stored),
                                                row.ctypes.data))
    if stored.value != count:
        raise FileError(f"{path}: holds {stored.value} channels, where the stack has {count}",
                        path=path)
    return row[:count]


def _column(column):
    """A column of the inspector's read by columns: a field of numbers,
    bytes or texts of a fixed size as one numpy array, a list of values
    otherwise."""
    if isinstance(column, dict) and column["type"] == "text":
        return np.array(column["values"], dtype=str).reshape(column["shape"])
    if isinstance(column, dict):
        return np.frombuffer(bytes.fromhex(column["hex"]),
                             dtype=np.dtype(column["type"]).newbyteorder("<")
                             ).reshape(column["shape"])
    return column


def _read_columns(paths, rows, encoding=None, sections=None, threads=1):
    """The inspector's reading of `paths` by columns, each file's channels
    into its row of `rows` (files x MAX_CHANNELS, int32)."""
    names = (ctypes.c_char_p * (len(paths) + 1))(*map(encoded_path, paths), None)
    wanted = None
    if sections is not None:
        wanted = (ctypes.c_char_p * (len(sections) + 1))(*[s.encode() for s in sections], None)
    return inspect("vorufi_inspect_read_columns", names, b"spc", wanted,
                   None if encoding is None else encoding.encode(), threads, b"data.channels",
                   rows.ctypes.data, rows.strides[0])


def _block(paths, count):
    """The channels of `paths` (files x count, int32), read through the
    library: what a lazy stack's chunk computes. FileError for a file that
    is no longer whole or holds another number of channels."""
    rows = np.empty((len(paths), MAX_CHANNELS), dtype=np.int32)
    document = _read_columns(paths, rows, sections=["data"])
    for error in document["errors"]:
        if error is not None:
            _raise(error)
    stored = _column(document["sections"]["data"]["channel_count"])
    for path, n in zip(paths, stored):
        if n != count:
            raise FileError(f"{path}: holds {n} channels, where the stack has {count}", path=path)
    return rows[:, :count]


# Files that one call of the inspector reads by columns: the progress line
# moves after each such part.
COLUMN_FILES = 1024


def _gather(files, encoding, skip_damaged, progress=None, with_channels=True):
    """The whole files of `files`, their sections by columns (each field one
    value per file, in order) and, `with_channels`, their channels (files x
    MAX_CHANNELS); FileError for a damaged or unreadable one unless
    `skip_damaged`, when one warning lists those left out."""
    rows = np.empty((len(files) if with_channels else COLUMN_FILES, MAX_CHANNELS), np.int32)
    whole, left_out, parts = [], [], []
    for start in range(0, len(files), COLUMN_FILES):
        part = files[start:start + COLUMN_FILES]
        into = rows[start:start + len(part)] if with_channels else rows[:len(part)]
        document = _read_columns(part, into, encoding, threads=_threads())
        kept = []
        for i, error in enumerate(document["errors"]):
            if error is None:
                kept.append(i)
            elif not skip_damaged:
                _raise(error)
            else:
                left_out.append(error["error"])
        whole += [start + i for i in kept]
        parts.append((kept, document["sections"]))
        if progress:
            progress(start + len(part), len(files))
    if left_out:
        warnings.warn(f"left out {len(left_out)} damaged or unreadable file(s): "
                      + "; ".join(left_out), LoadWarning, stacklevel=3)
    sections = {}
    for kept, part in parts:
        for name, fields in part.items():
            into = sections.setdefault(name, {})
            for field, column in fields.items():
                column = _column(column)
                into.setdefault(field, []).append(
                    column[kept] if isinstance(column, np.ndarray) else [column[i] for i in kept])
    sections = {name: {field: np.concatenate(c) if isinstance(c[0], np.ndarray)
                       else [v for part in c for v in part]
                       for field, c in fields.items()}
                for name, fields in sections.items()}
    channels = None
    if with_channels:
        channels = rows if len(whole) == len(files) else rows[whole]
    return [files[i] for i in whole], sections, channels


def _value(field):
    """A field's value as HyperSpy's writers keep it: raw bytes as hex text,
    as `vorufi show --json` gives them."""
    value = field["value"]
    if field["type"] != "raw":
        return value
    return [v.hex() for v in value] if isinstance(value, list) else value.hex()


def _described(path, encoding):
    """One file's sections, values as `vorufi.read` gives them (the channels
    are the signal's data)."""
    document = read(path, "spc", encoding=encoding)
    del document["sections"]["data"]["fields"]["channels"]
    return {name: {field: _value(f) for field, f in section["fields"].items()}
            for name, section in document["sections"].items()}


def _signal(paths, sections, rows, lazy, ev_per_channel, offset_ev, title, encoding):
    from hyperspy import signals

    counts = np.asarray(sections["data"]["channel_count"])
    if (counts != counts[0]).any():
        other = int(np.flatnonzero(counts != counts[0])[0])
        raise ValueError(f"the spectra differ in length: {paths[0]} holds "
                         f"{counts[0]} channels, {paths[other]} {counts[other]}")
    count = int(counts[0])
    single = len(paths) == 1
    if lazy:
        from .dask import read_stack  # on the cluster when a distributed client is active
        data = read_stack(paths, LAZY_CHUNK_FILES, count)
        from hyperspy._lazy_signals import LazyEDSSEMSpectrum
        signal = LazyEDSSEMSpectrum(data[0] if single else data)
    else:
        data = rows if count == MAX_CHANNELS else np.ascontiguousarray(rows[:, :count])
        signal = signals.EDSSEMSpectrum(data[0] if single else data)
    axis = signal.axes_manager.signal_axes[0]
    axis.name, axis.units = "Energy", "keV"
    axis.scale, axis.offset = ev_per_channel / 1000.0, offset_ev / 1000.0
    general = signal.metadata.General
    if single:
        general.title = str(sections["spect_label"]["spect_label"][0])
        general.original_filename = os.path.basename(paths[0])
        signal.original_metadata.add_dictionary(_described(paths[0], encoding))
        return signal
    navigation = signal.axes_manager.navigation_axes[0]
    navigation.name, navigation.units = "File", ""
    general.title = title or f"{len(paths)} spectra"
    general.original_filename = title or os.path.basename(paths[0])
    general.set_item("files", paths)
    # Each field one value per file, in the order of the navigation axis.
    signal.original_metadata.add_dictionary(sections)
    return signal


def load(source, *, lazy=False, ev_per_channel=None, offset_ev=0.0, skip_damaged=False,
         encoding=None, _progress=None):
    """Spectrum files as a HyperSpy EDSSEMSpectrum, its axis energy in keV.

    `source` is a file, a directory (its spectra at every depth, as the
    inspector tells them, in natural order: 2 before 10), a glob pattern or
    a list of these (in the order given). One file gives its spectrum;
    several give one stack whose navigation axis runs over the files, its
    metadata.General.files their paths in order. metadata.General.title is
    the label (text read in `encoding`, cp1252 unless given) and
    original_filename the file's name; original_metadata holds every
    section's values as `vorufi.read` gives them (raw bytes as hex text, as
    the command's JSON has them; the channels are the data). A stack's
    original_metadata holds, for each field, one value per file in the order
    of the navigation axis: a numpy array (files first) where the field is
    numbers, bytes or texts of a fixed size, kept as the files store them
    (float32, int16, raw bytes as uint8, texts as str), else a list (counted
    fields); the labels are spect_label.spect_label.

    The files hold no calibration whose meaning is known: `ev_per_channel`
    (10, with a warning, unless given) and `offset_ev` make the axis. A
    damaged or unreadable file raises FileError naming it; with
    skip_damaged=True it is left out, and one warning lists those left out.
    With lazy=True the signal is a LazyEDSSEMSpectrum whose chunks read
    their files through the library only when computed. ValueError when
    nothing is found or the spectra differ in length.
    """
    if ev_per_channel is None:
        ev_per_channel = DEFAULT_EV_PER_CHANNEL
        warnings.warn(f"no ev_per_channel given: the axis is {CATALOG['assumed_calibration']}",
                      LoadWarning, stacklevel=2)
    files = spectrum_files(source)
    taken, sections, rows = _gather(files, encoding, skip_damaged, _progress, not lazy)
    if not taken:
        raise ValueError(f"no spectra to load in {source!r}")
    title = None
    if not isinstance(source, (list, tuple)) and os.path.isdir(source):
        title = os.path.basename(os.path.normpath(source))
    return _signal(taken, sections, rows, lazy, ev_per_channel, offset_ev, title, encoding)
