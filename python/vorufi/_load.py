"""Spectra as HyperSpy signals: one file, or many as one stack, in memory or lazy."""

import ctypes
import glob
import os
import warnings

import numpy as np

from ._inspector import identify, read
from ._native import CATALOG, FileError, check, encoded_path, function, inspect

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
    return natural_order(p for p in paths if os.path.isfile(p) or os.path.islink(p)
                         if _is_spectrum(p))


def spectrum_files(source):
    """The files of `source`: a file as it is; a directory's spectra at every
    depth and a glob pattern's, each in natural order; a list, each item so,
    in the order given."""
    if isinstance(source, (list, tuple)):
        return [f for item in source for f in spectrum_files(item)]
    source = os.fspath(source)
    if os.path.isdir(source):
        return _found(os.path.join(top, name) for top, _, names in os.walk(source)
                      for name in names)
    if not os.path.lexists(source) and glob.has_magic(source):
        return _found(glob.glob(source, recursive=True))
    return [source]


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


def _value(field):
    """A field's value as HyperSpy's writers keep it: raw bytes as hex text,
    as `vorufi show --json` gives them."""
    value = field["value"]
    if field["type"] != "raw":
        return value
    return [v.hex() for v in value] if isinstance(value, list) else value.hex()


def _described(path, encoding):
    """The file's sections (their values; the channels are the signal's data),
    label and channel count; FileError for a damaged or unreadable file."""
    document = read(path, "spc", encoding=encoding)
    count = len(document["sections"]["data"]["fields"].pop("channels")["value"])
    sections = {name: {field: _value(f) for field, f in section["fields"].items()}
                for name, section in document["sections"].items()}
    return {"path": path, "label": sections["spect_label"]["spect_label"],
            "count": count, "sections": sections}


def _gather(files, encoding, skip_damaged, progress=None):
    taken, left_out = [], []
    for done, path in enumerate(files, 1):
        try:
            taken.append(_described(path, encoding))
        except FileError as e:
            if not skip_damaged:
                raise
            left_out.append((path, e))
        if progress:
            progress(done, len(files))
    if left_out:
        warnings.warn(f"left out {len(left_out)} damaged or unreadable file(s): "
                      + "; ".join(str(e) for _, e in left_out), LoadWarning, stacklevel=3)
    return taken, left_out


def _block(paths, count):
    return np.stack([channels(p, count) for p in paths])


def _signal(taken, lazy, ev_per_channel, offset_ev, title):
    from hyperspy import signals

    counts = {t["count"] for t in taken}
    if len(counts) > 1:
        first = taken[0]
        other = next(t for t in taken if t["count"] != first["count"])
        raise ValueError(f"the spectra differ in length: {first['path']} holds "
                         f"{first['count']} channels, {other['path']} {other['count']}")
    count = counts.pop()
    paths = [t["path"] for t in taken]
    single = len(taken) == 1
    if lazy:
        import dask
        import dask.array as da
        blocks = [da.from_delayed(dask.delayed(_block)(paths[i:i + LAZY_CHUNK_FILES], count),
                                  (len(paths[i:i + LAZY_CHUNK_FILES]), count), np.int32)
                  for i in range(0, len(paths), LAZY_CHUNK_FILES)]
        data = da.concatenate(blocks)
        from hyperspy._lazy_signals import LazyEDSSEMSpectrum
        signal = LazyEDSSEMSpectrum(data[0] if single else data)
    else:
        data = _block(paths, count)
        signal = signals.EDSSEMSpectrum(data[0] if single else data)
    axis = signal.axes_manager.signal_axes[0]
    axis.name, axis.units = "Energy", "keV"
    axis.scale, axis.offset = ev_per_channel / 1000.0, offset_ev / 1000.0
    general = signal.metadata.General
    if single:
        general.title = taken[0]["label"]
        general.original_filename = os.path.basename(paths[0])
        signal.original_metadata.add_dictionary(taken[0]["sections"])
        return signal
    navigation = signal.axes_manager.navigation_axes[0]
    navigation.name, navigation.units = "File", ""
    general.title = title or f"{len(taken)} spectra"
    general.original_filename = title or os.path.basename(paths[0])
    general.set_item("files", paths)
    # As hs.stack keeps the signals it stacks: each file's own metadata.
    signal.original_metadata.add_dictionary({"stack_elements": {
        f"element{i}": {"original_metadata": t["sections"],
                        "metadata": {"General": {"title": t["label"],
                                                 "original_filename": os.path.basename(t["path"])}}}
        for i, t in enumerate(taken)}})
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
    the command's JSON has them; the channels are the data), for a stack
    under stack_elements.element<i>.original_metadata, as hs.stack keeps them.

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
        warnings.warn(f"the files hold no calibration: {DEFAULT_EV_PER_CHANNEL:g} eV per channel "
                      "is assumed (give ev_per_channel=)", LoadWarning, stacklevel=2)
    files = spectrum_files(source)
    taken, _ = _gather(files, encoding, skip_damaged, _progress)
    if not taken:
        raise ValueError(f"no spectra to load in {source!r}")
    title = None
    if not isinstance(source, (list, tuple)) and os.path.isdir(source):
        title = os.path.basename(os.path.normpath(source))
    return _signal(taken, lazy, ev_per_channel, offset_ev, title)
