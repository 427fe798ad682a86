"""A spectrum file as numpy data: channels, label, version and sections."""

import ctypes
import os

import numpy as np

from ._inspector import KIND_BY_NAME, create, read, whole
from ._native import CATALOG, DEFAULT_ENCODING, call, check, encoded_path, encoded_text, function

MAX_CHANNELS = CATALOG["constants"]["MAX_CHANNELS"]
LABEL_SIZE = CATALOG["constants"]["SPC_LABEL_SIZE"]
_SECTIONS = [s["name"] for s in KIND_BY_NAME["spc"]["sections"]]
# Called directly on the way in, the one call that reading many spectra repeats.
_read_spc_data = function("read_spc_data")


def _label_bytes(label, encoding):
    data = encoded_text("label", label, encoding)
    if b"\0" in data or len(data) >= LABEL_SIZE:
        raise ValueError(f"a label is at most {LABEL_SIZE - 1} bytes without NUL")
    return data.ljust(LABEL_SIZE, b"\0")


def _channel_array(channels):
    values = np.asarray(channels)
    if values.ndim != 1 or len(values) > MAX_CHANNELS:
        raise ValueError(f"channels must be one row of at most {MAX_CHANNELS} values")
    if len(values) and not np.issubdtype(values.dtype, np.integer):
        raise ValueError("channels must be integers")
    info = np.iinfo(np.int32)
    if len(values) and (values.min() < info.min or values.max() > info.max):
        raise ValueError("channels must fit in 32-bit integers")
    # The writer is handed a full row, whatever count it is told.
    row = np.zeros(MAX_CHANNELS, dtype=np.int32)
    row[:len(values)] = values
    return row, len(values)


class Spectrum:
    """A spectrum file (.spc).

    `channels` holds the stored channels (numpy int32, as many as the file
    says, read when the object is made) and `version` the file's version;
    `np.asarray(spectrum)` is the channels and `len(spectrum)` their count.
    The label and the other sections are read when first asked for (so
    that reading many spectra costs one call each): `label`, and attributes
    named after the sections (e.g. `parameters2`), each a dict of field
    names and values as `vorufi.read` gives them. `encoding` is how `save`
    stores the label (the package's DEFAULT_ENCODING, cp1252, unless given).
    """

    def __init__(self, path, encoding=DEFAULT_ENCODING):
        self.path = os.fspath(path)
        self.encoding = encoding
        self.version = whole(self.path, "spc")  # as `vorufi show` gives it: 0.61
        self._sections = {}
        self._label = None
        count = ctypes.c_int16()
        # The reader fills an array of numpy's own: nothing of ctypes is kept,
        # and a short spectrum is copied out so that no view holds the row.
        row = np.empty(MAX_CHANNELS, dtype=np.int32)
        check("read_spc_data", self.path,
              _read_spc_data(1, encoded_path(self.path), ctypes.byref(count), row.ctypes.data))
        n = max(0, min(count.value, MAX_CHANNELS))
        self.channels = row if n == MAX_CHANNELS else row[:n].copy()

    @property
    def label(self):
        """The spectrum's label (str); set it, then `save`, to store another."""
        if self._label is None:
            self._label = self._section("spect_label")["spect_label"]
        return self._label

    @label.setter
    def label(self, text):
        _label_bytes(text, self.encoding)
        self._label = text

    def __len__(self):
        return len(self.channels)

    def __array__(self, dtype=None, copy=None):
        if copy:
            return np.array(self.channels, dtype=dtype, copy=True)
        return self.channels if dtype is None else self.channels.astype(dtype, copy=False)

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        if name not in _SECTIONS:
            raise AttributeError(f"a spectrum has no section or attribute {name!r}")
        return self._section(name)

    def _section(self, name):
        """A section's fields as `vorufi.read` gives them, its text in `encoding`."""
        if name not in self._sections:
            fields = read(self.path, "spc", [name], encoding=self.encoding)["sections"][name]
            self._sections[name] = {k: v["value"] for k, v in fields["fields"].items()}
        return self._sections[name]

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(_SECTIONS))

    def __repr__(self):
        return f"<vorufi.Spectrum {self.path!r}: {len(self.channels)} channels>"

    def energy_axis(self, ev_per_channel=10.0, offset_ev=0.0):
        """Each channel's energy in eV."""
        return offset_ev + ev_per_channel * np.arange(len(self.channels), dtype=np.float64)

    def to_hyperspy(self, ev_per_channel=10.0, offset_ev=0.0):
        """A HyperSpy EDSSEMSpectrum of the channels, its axis in keV, the label as title."""
        from hyperspy import signals

        spectrum = signals.EDSSEMSpectrum(self.channels.copy())
        axis = spectrum.axes_manager.signal_axes[0]
        axis.name = "Energy"
        axis.units = "keV"
        axis.scale = ev_per_channel / 1000.0
        axis.offset = offset_ev / 1000.0
        spectrum.metadata.General.title = self.label
        return spectrum

    def plot(self, ev_per_channel=10.0, offset_ev=0.0, **kwargs):
        """Plots the spectrum as HyperSpy plots its signals (keyword arguments
        go to its plot); the signal of `to_hyperspy` is returned."""
        from ._plot import plot_spectrum
        return plot_spectrum(self, ev_per_channel, offset_ev, **kwargs)

    def save(self):
        """Writes `channels` and `label` back to the file."""
        row, count = _channel_array(self.channels)
        label = _label_bytes(self.label, self.encoding)
        call("write_spc_data", self.path, ctypes.byref(ctypes.c_int16(count)), row.ctypes.data)
        call("write_spc_spect_label", self.path, label)
        self.channels = row[:count].copy()

    @classmethod
    def create(cls, path, channels, label="", overwrite=False, encoding=DEFAULT_ENCODING,
               force=False):
        """A new spectrum file holding `channels` and `label`, as `vorufi new spc`
        makes it and then written through the library's writers.

        An existing path is refused (FileError, errno EEXIST) unless
        `overwrite=True`, which replaces the whole file (see
        `vorufi.create_default`), as is a name with another kind's extension
        unless `force=True`. The label is stored in `encoding` (code
        page 1252 unless given): EncodingError, a ValueError, for text it
        cannot hold; ValueError for channels or a label that do not fit.
        Nothing is written unless everything fits.
        """
        path = os.fspath(path)
        row, count = _channel_array(channels)
        label = _label_bytes(label, encoding)
        create("spc", path, overwrite, force)
        call("write_spc_data", path, ctypes.byref(ctypes.c_int16(count)), row.ctypes.data)
        call("write_spc_spect_label", path, label)
        return cls(path, encoding)
