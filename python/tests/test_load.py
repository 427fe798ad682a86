"""vorufi.load: spectra as HyperSpy signals and stacks, eager and lazy, into
.hspy; `python3 -m vorufi stack` and `plot`."""

import os
import subprocess
import sys
import warnings

import numpy as np
import pytest

import vorufi

hs = pytest.importorskip("hyperspy.api")

# Named so that plain sorting would put s10 before s2; a directory takes its place by name.
SPECTRA = {"s1.spc": "first", "s2.spc": "second", "s10.spc": "tenth", "deep/s3.spc": "deep"}
ORDER = ["deep/s3.spc", "s1.spc", "s2.spc", "s10.spc"]


def counts(name):
    return (np.arange(64) * (len(name) + 3)) % 97 - 5


@pytest.fixture
def archive(tmp_path):
    root = tmp_path / "archive"
    (root / "deep").mkdir(parents=True)
    for name, label in SPECTRA.items():
        vorufi.Spectrum.create(root / name, counts(name), label=label)
    (root / "notes.txt").write_text("not a spectrum")
    vorufi.create_default("cfg", root / "settings.cfg")  # a file of another kind
    return root


def load(source, **options):
    options.setdefault("ev_per_channel", 5.0)
    return vorufi.load(source, **options)


def section_values(path):
    """Every section's values as read() gives them, raw bytes as hex text."""
    def plain(v):
        return v.hex() if isinstance(v, bytes) else [plain(x) for x in v] if isinstance(
            v, list) else v
    sections = vorufi.read(path)["sections"]
    values = {s: {f: plain(v["value"]) for f, v in fields["fields"].items()}
              for s, fields in sections.items()}
    del values["data"]["channels"]
    return values


def test_a_directory_is_one_stack_in_natural_order(archive):
    stack = load(archive, offset_ev=-20.0)
    assert type(stack) is hs.signals.EDSSEMSpectrum
    assert stack.data.tolist() == [counts(n).tolist() for n in ORDER]
    files = [str(archive / n) for n in ORDER]
    assert stack.metadata.General.files == files
    assert stack.metadata.General.title == "archive"
    energy, = stack.axes_manager.signal_axes
    assert (energy.name, energy.units, energy.scale, energy.offset) == ("Energy", "keV", 0.005,
                                                                         -0.02)
    assert stack.axes_manager.navigation_shape == (len(ORDER),)
    columns = stack.original_metadata.as_dictionary()
    assert columns["spect_label"]["spect_label"].tolist() == [SPECTRA[n] for n in ORDER]
    assert columns["data"]["channel_count"].dtype == np.int16
    for i, path in enumerate(files):
        for section, fields in section_values(path).items():
            assert set(columns[section]) == set(fields)
            for field, value in fields.items():
                assert same_value(columns[section][field][i], value), (path, section, field)


def same_value(kept, value):
    """A stack's value of one file (a row of a numpy column, or an item of
    a list) against the value that read() gives, raw bytes as hex."""
    if not isinstance(kept, np.ndarray) or kept.dtype.kind == "U":
        return (kept.tolist() if isinstance(kept, np.ndarray) else kept) == value
    if kept.dtype == np.uint8 and (isinstance(value, str) or value and isinstance(value[0], str)):
        value = [bytes.fromhex(v) for v in ([value] if isinstance(value, str) else value)]
        return np.array_equal(kept.reshape(len(value), -1),
                              np.array([np.frombuffer(v, np.uint8) for v in value]))
    return np.array_equal(kept, np.asarray(value, dtype=kept.dtype))


def same_tree(a, b):
    if isinstance(a, dict):
        return isinstance(b, dict) and a.keys() == b.keys() and all(same_tree(a[k], b[k])
                                                                    for k in a)
    if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
        return np.array_equal(np.asarray(a), np.asarray(b))
    return a == b


def test_one_file_is_one_spectrum_with_its_label_and_sections(archive):
    path = archive / "s2.spc"
    spectrum = load(path)
    assert spectrum.data.tolist() == counts("s2.spc").tolist()
    assert spectrum.axes_manager.navigation_dimension == 0
    assert spectrum.metadata.General.title == "second"
    assert spectrum.metadata.General.original_filename == "s2.spc"
    assert spectrum.original_metadata.as_dictionary() == section_values(path)


@pytest.mark.parametrize("source, expected", [
    ("*.spc", ["s1.spc", "s2.spc", "s10.spc"]),
    ("**/*", ORDER),  # a pattern's files are taken when the inspector calls them spectra
    (["s10.spc", "deep"], ["s10.spc", "deep/s3.spc"]),  # a list in the order given
])
def test_patterns_and_lists(archive, monkeypatch, source, expected):
    monkeypatch.chdir(archive)
    assert load(source).metadata.General.files == expected


def test_the_default_calibration_is_said_once_per_call(archive):
    with pytest.warns(vorufi.LoadWarning, match="10 eV per channel") as caught:
        stack = vorufi.load(archive)
    assert len(caught) == 1
    assert stack.axes_manager.signal_axes[0].scale == 0.01
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        load(archive)


def test_a_damaged_file_fails_the_load_unless_left_out(archive):
    cut = archive / "s2.spc"
    cut.write_bytes(cut.read_bytes()[:300])
    with pytest.raises(vorufi.FileError, match="damaged") as raised:
        load(archive)
    assert raised.value.path == str(cut)
    with pytest.warns(vorufi.LoadWarning, match="left out 1 .*s2.spc"):
        stack = load(archive, skip_damaged=True)
    assert stack.metadata.General.files == [str(archive / n) for n in ORDER if n != "s2.spc"]


def test_a_lazy_stack_is_the_eager_one_read_when_computed(archive):
    eager = load(archive)
    lazy = load(archive, lazy=True)
    assert type(lazy).__name__ == "LazyEDSSEMSpectrum"
    assert same_tree(lazy.original_metadata.as_dictionary(), eager.original_metadata.as_dictionary())
    assert lazy.metadata.General.files == eager.metadata.General.files
    # The channels are read when computed, not when loaded.
    later = vorufi.Spectrum(archive / "s10.spc")
    later.channels = counts("s10.spc") + 1000
    later.save()
    expected = eager.data.copy()
    expected[ORDER.index("s10.spc")] += 1000
    assert np.array_equal(lazy.data.compute(), expected)
    assert np.array_equal(lazy.sum().data.compute(), expected.sum(axis=0))


def same_signal(a, b):
    assert np.array_equal(np.asarray(a.data), np.asarray(b.data))
    for x, y in zip(a.axes_manager._axes, b.axes_manager._axes):
        assert (x.name, x.units, x.scale, x.offset, x.size) == (y.name, y.units, y.scale,
                                                                 y.offset, y.size)
    for key in ("title", "original_filename", "files"):
        assert a.metadata.General.get_item(key) == b.metadata.General.get_item(key)
    assert same_tree(a.original_metadata.as_dictionary(), b.original_metadata.as_dictionary())


@pytest.mark.parametrize("lazy, name", [(False, "a.hspy"), (True, "a.hspy"), (True, "a.zspy")])
def test_saved_archives_load_back_the_same(archive, tmp_path, lazy, name):
    if name.endswith(".zspy"):
        pytest.importorskip("zarr")
    for source in (archive, archive / "s1.spc"):
        signal = load(source, lazy=lazy)
        signal.save(tmp_path / name, overwrite=True)
        same_signal(hs.load(tmp_path / name), signal)


def module(*args):
    done = subprocess.run([sys.executable, "-m", "vorufi", *map(str, args)], capture_output=True,
                          text=True)
    return done.returncode, done.stderr


def test_stack_command_and_its_exit_statuses(archive, tmp_path):
    out = tmp_path / "out.hspy"
    status, err = module("stack", archive, "-o", out, "--lazy")
    assert status == 0, err
    assert "10 eV per channel" in err
    same_signal(hs.load(out), vorufi.load(archive, ev_per_channel=10.0))
    assert module("stack", archive, "-o", out)[0] == 1  # no overwrite without --force
    cut = archive / "s1.spc"
    cut.write_bytes(cut.read_bytes()[:300])
    status, err = module("stack", archive, "-o", tmp_path / "cut.hspy", "--ev-per-channel", "5")
    assert status == 1 and "s1.spc" in err and not (tmp_path / "cut.hspy").exists()
    status, err = module("stack", archive, "-o", out, "--skip-damaged", "--force")
    assert status == 1 and "left out 1" in err
    assert hs.load(out).axes_manager.navigation_shape == (len(ORDER) - 1,)
    for usage in (["stack", archive], ["stack", cut, "-o", out], ["stack", archive, "-o", "x.h5"],
                  ["plot", cut, "-o", "x.jpg"], ["frobnicate"]):
        assert module(*usage)[0] == 2, usage


@pytest.mark.parametrize("extension, magic", [(".png", b"\x89PNG"), (".svg", b"<svg")])
def test_plot_command_writes_a_picture(archive, tmp_path, extension, magic):
    out = tmp_path / f"plot{extension}"
    status, err = module("plot", archive / "s1.spc", archive / "s2.spc", "-o", out,
                         "--elements", "Fe", "Si", "O", "--log", "--ev-per-channel", "200")
    assert status == 0, err
    data = out.read_bytes()
    assert magic in data[:400]
    if extension == ".svg":  # the lines of the named elements and the legend's labels
        assert all(text in data for text in (b"Fe_Ka", b"Si_Ka", b"first", b"second"))
    assert module("plot", archive / "s1.spc", "-o", out, "--elements", "Xx",
                  "--ev-per-channel", "20")[0] == 2


def test_spectrum_plots_as_hyperspy_does(archive):
    import matplotlib.pyplot as plt
    signal = vorufi.Spectrum(archive / "s1.spc").plot(ev_per_channel=20.0)
    assert signal.metadata.General.title == "first"
    assert signal._plot is not None and plt.get_fignums()
    plt.close("all")


def test_ctrl_c_stops_the_stack_command_and_leaves_no_archive(tmp_path):
    """Ctrl-C once the progress line shows: status 130, and neither the
    archive nor its passing name left behind."""
    import pty
    import select
    import signal

    root = tmp_path / "big"
    root.mkdir()
    for i in range(2 * 1024 + 500):  # three parts of the inspector's reading
        vorufi.Spectrum.create(root / f"s{i}.spc", counts("x"), label="x")
    out = tmp_path / "big.hspy"
    pid, terminal = pty.fork()
    if pid == 0:  # standard error a terminal, so that the progress line is drawn
        os.execv(sys.executable, [sys.executable, "-m", "vorufi", "stack", str(root), "-o",
                                  str(out), "--ev-per-channel", "10"])
    seen = b""
    try:
        while b"files/s" not in seen:
            ready, _, _ = select.select([terminal], [], [], 60)
            assert ready, seen
            seen += os.read(terminal, 4096)
        os.kill(pid, signal.SIGINT)
        while True:  # the terminal must be drained for the child to end
            try:
                if not os.read(terminal, 4096):
                    break
            except OSError:
                break
    finally:
        _, status = os.waitpid(pid, 0)
        os.close(terminal)
    assert os.waitstatus_to_exitcode(status) == 130
    assert sorted(p.name for p in tmp_path.iterdir()) == ["big"]
