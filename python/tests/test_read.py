"""vorufi.read against `vorufi show --json`, and the refusals both share."""

import math
import random
import struct

import numpy as np
import pytest

import vorufi
from conftest import run_command, show_json

CREATABLE = ["spc", "qzf", "std", "sem", "oxide", "pei", "extscan"]


def set_version(path, version, offset=0):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(struct.pack("<f", version))


def scramble(path, seed, keep):
    """Odd values over the file except the `keep` spans, so that every field
    type sees them: NaN, infinities, -0, tiny and huge floats, bytes above
    0x7F in names, negative counts."""
    data = bytearray(open(path, "rb").read())
    rng = random.Random(seed)
    odd = [struct.pack("<f", v) for v in (math.nan, math.inf, -math.inf, -0.0, 0.1, 1e-30, 3e38)]
    for at in range(0, len(data) - 3, 4):
        if not any(a < at + 4 and at < b for a, b in keep):
            data[at:at + 4] = rng.choice(odd) if rng.random() < 0.3 else rng.randbytes(4)
    open(path, "wb").write(bytes(data))


def version_offset(kind):
    return next(k for k in vorufi._layouts.KINDS if k["name"] == kind)["version_offset"]


@pytest.mark.parametrize("kind", CREATABLE)
def test_default_files_read_as_the_command_shows_them(command, tmp_path, kind):
    path = str(tmp_path / f"default.{kind}")
    vorufi.create_default(kind, path)
    assert vorufi.read(path, kind=kind) == show_json(path, kind)


@pytest.mark.parametrize("kind", [k["name"] for k in vorufi._layouts.KINDS])
def test_every_kind_reads_as_the_command_shows_it(command, tmp_path, kind):
    """Made by hand, so that kinds without a creator are covered too: the
    layout's size of odd bytes, stamped with the version this release writes."""
    described = vorufi._layouts.KIND_BY_NAME[kind]
    path = str(tmp_path / f"made.{kind}")
    open(path, "wb").write(bytes(described["layout_size"]))
    at = described["version_offset"]
    scramble(path, 7, keep=[(at, at + 4)])
    set_version(path, described["written_version"], at)
    assert vorufi.read(path, kind=kind) == show_json(path, kind)


@pytest.mark.parametrize("kind", ["qzf", "std", "pei", "sem"])
@pytest.mark.parametrize("seed", [1, 2, 3])
def test_scrambled_files_read_as_the_command_shows_them(command, tmp_path, kind, seed):
    path = str(tmp_path / f"odd.{kind}")
    vorufi.create_default(kind, path)
    at = version_offset(kind)
    scramble(path, seed, keep=[(at, at + 4)])
    expected = show_json(path, kind)
    got = vorufi.read(path, kind=kind)
    assert got == expected


@pytest.mark.parametrize("version", [0.05, 0.3, 0.5])
def test_old_spectra_mark_their_substitutes_as_the_command_does(command, tmp_path, version):
    path = str(tmp_path / "old.spc")
    vorufi.Spectrum.create(path, np.arange(100) * 7 - 50, label="old")
    scramble(path, int(version * 100), keep=[(0, 4), (3800, 20224)])
    set_version(path, version)
    got = vorufi.read(path)
    assert got == show_json(path)
    assert any(f["substitute"] for s in got["sections"].values() for f in s["fields"].values())


def test_old_settings_file_has_the_substitute_note(command, tmp_path):
    path = str(tmp_path / "old.qzf")
    vorufi.create_default("qzf", path)
    set_version(path, 0.3)
    got = vorufi.read(path)
    assert got == show_json(path)
    coat = got["sections"]["coat"]["fields"]["coat_element"]
    assert coat["substitute"] and coat["note"] == "substitute: not in files before 0.34"


def test_sections_can_be_chosen(tmp_path):
    path = str(tmp_path / "s.spc")
    vorufi.Spectrum.create(path, [1, 2, 3])
    got = vorufi.read(path, sections=["data"])
    assert list(got["sections"]) == ["data"]
    assert got["sections"]["data"]["fields"]["channels"]["value"] == [1, 2, 3]
    with pytest.raises(ValueError, match="no section 'nothing'"):
        vorufi.read(path, sections=["nothing"])


def refusals(tmp_path):
    vorufi.Spectrum.create(str(tmp_path / "spectrum.qzf"), [5, 6])
    vorufi.create_default("qzf", str(tmp_path / "short.qzf"))
    with open(tmp_path / "short.qzf", "r+b") as f:
        f.truncate(100)
    vorufi.create_default("qzf", str(tmp_path / "new.qzf"))
    set_version(str(tmp_path / "new.qzf"), 9.5)
    (tmp_path / "folder.qzf").mkdir()
    (tmp_path / "notes.txt").write_text("hello")
    (tmp_path / "empty.std").write_bytes(b"")
    return [("spectrum.qzf", "holds a spectrum file"), ("short.qzf", "damaged: shorter"),
            ("new.qzf", "newer than this release"), ("folder.qzf", "is a directory"),
            ("missing.qzf", "no such file"), ("notes.txt", "cannot tell its kind"),
            ("empty.std", "damaged:")]


def test_bad_files_are_refused_with_the_command_s_message(command, tmp_path):
    for name, words in refusals(tmp_path):
        path = str(tmp_path / name)
        with pytest.raises(vorufi.FileError) as raised:
            vorufi.read(path)
        assert words in str(raised.value) and raised.value.path == path
        status, _, err = run_command("show", path)
        assert status == 1
        # The same rules: the same words, up to how each asks for the kind.
        assert str(raised.value).split("; give")[0] == err.strip()[len("vorufi: "):].split("; give")[0]


def test_bad_files_are_refused_by_spectrum_and_upgrade(tmp_path):
    with pytest.raises(vorufi.FileError, match="NUL"):
        vorufi.Spectrum(str(tmp_path / "a\0b.spc"))
    for name, _ in refusals(tmp_path):
        if name == "spectrum.qzf":
            continue  # a whole spectrum, whatever its name
        with pytest.raises(vorufi.FileError):
            vorufi.Spectrum(str(tmp_path / name))
    with pytest.raises(vorufi.FileError, match="is a directory"):
        vorufi.upgrade(str(tmp_path / "folder.qzf"))
    settings = str(tmp_path / "settings.spc")
    vorufi.create_default("qzf", settings)
    with pytest.raises(vorufi.FileError, match="holds a quantification settings file"):
        vorufi.Spectrum(settings)


def test_float_text_is_the_shortest_that_reads_back():
    f32 = vorufi._layouts.f32
    assert vorufi._layouts.float_json(f32(0.4)) == 0.4
    assert vorufi._layouts.float_json(f32(1e-7)) == 1e-7
    assert vorufi._layouts.float_text(f32(100000.0)) == "100000"
    assert vorufi._layouts.float_text(math.nan) == "nan"
