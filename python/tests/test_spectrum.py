"""vorufi.Spectrum: numpy channels, label and sections, written through the
library's writers, and the way into HyperSpy."""

import errno
import os
import struct

import numpy as np
import pytest

import vorufi


def test_created_spectrum_reads_back_as_stored(tmp_path):
    path = str(tmp_path / "fe.spc")
    counts = np.array([0, 1, -5, 2**31 - 1, -(2**31), 4096], dtype=np.int64)
    made = vorufi.Spectrum.create(path, counts, label="Fe K\u00e4")
    again = vorufi.Spectrum(path)
    for s in (made, again):
        assert s.channels.dtype == np.int32
        assert s.channels.tolist() == counts.tolist()
        assert s.label == "Fe K\u00e4"
        assert s.version == float(vorufi.__version__)
    data = vorufi.read(path)["sections"]["data"]["fields"]
    assert data["channel_count"]["value"] == len(counts)
    # The spectrum as numpy sees it: its channels.
    assert len(again) == len(counts)
    assert np.asarray(again) is again.channels
    assert np.asarray(again, dtype=np.float64).tolist() == counts.tolist()
    assert np.array(again).tolist() == counts.tolist() and not np.shares_memory(
        np.array(again), again.channels)
    # Sections as attributes: the values read() gives.
    parameters = vorufi.read(path)["sections"]["parameters2"]["fields"]
    assert again.parameters2 == {name: f["value"] for name, f in parameters.items()}
    assert isinstance(again.parameters2["parameters_block"], bytes)  # raw fields are bytes
    with pytest.raises(AttributeError):
        again.no_such_section


def test_channels_never_alias_library_or_ctypes_memory(tmp_path):
    path = str(tmp_path / "a.spc")
    s = vorufi.Spectrum.create(path, [3, 4, 5])
    assert s.channels.flags.owndata and s.channels.base is None
    s.channels[0] = 99
    assert vorufi.Spectrum(path).channels.tolist() == [3, 4, 5]
    other = vorufi.Spectrum(path)
    assert not np.shares_memory(other.channels, s.channels)


def test_save_writes_channels_and_label(tmp_path):
    path = str(tmp_path / "a.spc")
    s = vorufi.Spectrum.create(path, np.arange(4096))
    s.channels = np.array([7, 8], dtype=np.int16)
    s.label = "after"
    s.save()
    back = vorufi.Spectrum(path)
    assert back.channels.tolist() == [7, 8] and back.label == "after"
    assert vorufi.Spectrum.create(path, [], overwrite=True).channels.size == 0


@pytest.mark.parametrize("channels, label, words", [
    (np.zeros(4097), "", "at most 4096"),
    (np.zeros((2, 2), dtype=int), "", "one row"),
    ([1.5, 2.0], "", "integers"),
    ([2**31], "", "32-bit"),
    ([1], "x" * 256, "at most 255"),
    ([1], "a\0b", "without NUL"),
    ([1], "Fe K\u03b1", r"label: 'Fe K\u03b1' holds '\u03b1', which cp1252 cannot store"),
    ([1], "\u20ac" * 128, "at most 255 bytes"),  # three bytes each in UTF-8, given below
])
def test_bad_channels_or_labels_are_refused_before_any_write(tmp_path, channels, label, words):
    path = tmp_path / "bad.spc"
    encoding = "utf-8" if label.startswith("\u20ac") else "cp1252"
    with pytest.raises(ValueError, match=words):
        vorufi.Spectrum.create(str(path), channels, label=label, encoding=encoding)
    assert not path.exists()


@pytest.mark.parametrize("label, encoding, stored", [
    ("5 \u20ac \u2013 \u201cFe\u201d", None, b"5 \x80 \x96 \x93Fe\x94"),  # code page 1252
    ("Fe K\u03b1", "utf-8", "Fe K\u03b1".encode()),
    (b"Fe K\xe1", None, b"Fe K\xe1"),  # bytes as they are
])
def test_labels_are_stored_in_the_encoding_given(tmp_path, label, encoding, stored):
    path = str(tmp_path / "l.spc")
    given = {} if encoding is None else {"encoding": encoding}
    s = vorufi.Spectrum.create(path, [1], label=label, **given)
    offset = vorufi.read(path)["sections"]["spect_label"]["fields"]["spect_label"]["offset"]
    assert open(path, "rb").read()[offset:offset + len(stored) + 1] == stored + b"\0"
    # A spectrum's label is stored in its encoding; what that cannot hold is refused.
    with pytest.raises(vorufi.EncodingError) as raised:
        s.label = "\ud800" if encoding else "K\u03b2"  # a lone surrogate: no UTF-8
    assert isinstance(raised.value, ValueError) and raised.value.field == "label"
    assert raised.value.encoding == (encoding or "cp1252") and raised.value.position == (
        0 if encoding else 1)
    again = vorufi.Spectrum(path, **given)
    again.label = label * 2
    again.save()
    assert open(path, "rb").read()[offset:offset + 2 * len(stored) + 1] == stored * 2 + b"\0"


def test_create_replaces_an_old_spectrum_only_when_told(tmp_path):
    """An old file's analysis blocks must not outlive it as the new file's
    fields: the whole file is replaced."""
    path = str(tmp_path / "s.spc")
    vorufi.Spectrum.create(path, [1, 2, 3], label="new")
    fresh = open(path, "rb").read()
    old = bytearray(fresh)
    old[0:4] = struct.pack("<f", 0.45)
    old[640:3840] = bytes(range(256)) * 12 + bytes(128)
    open(path, "wb").write(bytes(old) + b"tail")
    assert vorufi.identify(path)["current"] is False
    with pytest.raises(vorufi.FileError) as raised:
        vorufi.Spectrum.create(path, [1, 2, 3], label="new")
    assert raised.value.errno == errno.EEXIST and raised.value.filename == path
    assert "already exists; give overwrite=True" in str(raised.value)
    assert open(path, "rb").read() == bytes(old) + b"tail"
    made = vorufi.Spectrum.create(path, [1, 2, 3], label="new", overwrite=True)
    assert open(path, "rb").read() == fresh
    info = vorufi.identify(path)
    assert info["current"] is True and not info["damaged"] and made.version == info["version"]


def test_a_failed_call_names_the_file_and_the_reason_in_the_command_s_words(tmp_path):
    path = str(tmp_path / "s.spc")
    s = vorufi.Spectrum.create(path, [1, 2], label="x")
    assert s.label == "x"  # read now: `save` below only writes
    in_no_dir = str(tmp_path / "no" / "such" / "dir.spc")
    cases = [  # the call, the export, the words after the path, errno
        (lambda: vorufi.Spectrum.create(in_no_dir, [1, 2]), in_no_dir, "create_spc",
         "cannot be created: No such file or directory", errno.ENOENT),
        (lambda: vorufi.create_default("qzf", in_no_dir[:-3] + "qzf"), in_no_dir[:-3] + "qzf",
         "create_def_qzf", "cannot be created: No such file or directory", errno.ENOENT),
        (lambda: (os.remove(path), s.save()), path, "write_spc_data",
         "cannot be opened for writing: No such file or directory", errno.ENOENT),
    ]
    for run, failed, export, words, number in cases:
        with pytest.raises(vorufi.FileError) as raised:
            run()
        e = raised.value
        assert (e.filename, e.export, e.status) == (failed, export, "FI_OPEN_FAILED")
        assert str(e) == f"{failed}: {words}" and e.errno == number


def test_the_label_reads_in_the_spectrum_s_encoding(tmp_path):
    path = str(tmp_path / "l.spc")
    assert vorufi.Spectrum.create(path, [1], label="5 \u20ac").label == "5 \u20ac"
    assert vorufi.Spectrum(path).label == "5 \u20ac"  # read back, not the text given
    assert vorufi.Spectrum(path, encoding="latin-1").label == "5 \x80"
    vorufi.Spectrum.create(path, [1], label="Fe K\u03b1", encoding="utf-8", overwrite=True)
    assert vorufi.Spectrum(path, encoding="utf-8").label == "Fe K\u03b1"
    # Bytes that do not decode read escaped, as `vorufi show --encoding utf-8` shows them.
    vorufi.Spectrum.create(path, [1], label=b"Fe K\xe1", overwrite=True)
    assert vorufi.Spectrum(path, encoding="utf-8").label == "Fe K\\xe1"
    assert vorufi.Spectrum(path).label == "Fe K\u00e1"


def test_create_refuses_another_kind_s_extension_unless_forced(tmp_path):
    path = str(tmp_path / "s.qzf")
    with pytest.raises(ValueError, match="names another kind's file.*give force=True"):
        vorufi.Spectrum.create(path, [1])
    assert not os.path.exists(path)
    assert len(vorufi.Spectrum.create(path, [1, 2], force=True)) == 2


def test_energy_axis_is_in_ev():
    s = vorufi.Spectrum.__new__(vorufi.Spectrum)
    s.channels = np.zeros(4, dtype=np.int32)
    assert s.energy_axis().tolist() == [0.0, 10.0, 20.0, 30.0]
    assert s.energy_axis(5.0, -100.0).tolist() == [-100.0, -95.0, -90.0, -85.0]


def test_hyperspy_sees_the_same_spectrum_as_the_msa_export(command, tmp_path):
    hs = pytest.importorskip("hyperspy.api")
    path = str(tmp_path / "mn.spc")
    rng = np.random.default_rng(5)
    counts = rng.integers(0, 50000, 2048)
    vorufi.Spectrum.create(path, counts, label="Mn standard")

    ours = vorufi.Spectrum(path).to_hyperspy(ev_per_channel=5.0, offset_ev=-20.0)
    msa = str(tmp_path / "mn.msa")
    status, _, err = command("export", path, "--format", "msa", "--ev-per-channel", "5",
                             "--offset-ev=-20", "-o", msa)
    assert status == 0, err
    theirs = hs.load(msa)

    assert type(ours).__name__ == "EDSSEMSpectrum"
    # The MSA title is the spectrum's label, as ours is.
    assert ours.metadata.General.title == theirs.metadata.General.title == "Mn standard"
    np.testing.assert_array_equal(ours.data, theirs.data)
    np.testing.assert_array_equal(ours.data, counts)
    to_kev = {"keV": 1.0, "eV": 1e-3}
    for signal in (ours, theirs):
        axis = signal.axes_manager.signal_axes[0]
        assert axis.size == 2048
        scale = to_kev[axis.units]
        assert axis.scale * scale == pytest.approx(0.005)
        assert axis.offset * scale == pytest.approx(-0.020)
    assert ours.axes_manager.signal_axes[0].units == "keV"


def test_the_readme_plotting_example_saves_a_picture(tmp_path, monkeypatch):
    pytest.importorskip("matplotlib")
    readme = open(os.path.join(os.path.dirname(__file__), "..", "..", "README.md")).read()
    start = readme.index("    import matplotlib\n")
    block = []
    for line in readme[start:].split("\n"):
        if line and not line.startswith("    "):
            break
        block.append(line[4:])
    example = "\n".join(block)
    monkeypatch.chdir(tmp_path)
    vorufi.Spectrum.create("sample.spc", np.arange(1024) % 97, label="Ni")
    exec(compile(example, "README.md", "exec"), {})
    assert (tmp_path / "sample.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
