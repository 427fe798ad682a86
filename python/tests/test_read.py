"""vorufi.read against `vorufi show --json`, and the refusals both share."""

import json
import math
import os
import random
import struct

import numpy as np
import pytest

import vorufi
from conftest import run_command, show_json, stamped_and_cut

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
    return vorufi._inspector.KIND_BY_NAME[kind]["version_offset"]


@pytest.mark.parametrize("kind", CREATABLE)
def test_default_files_read_as_the_command_shows_them(command, tmp_path, kind):
    path = str(tmp_path / f"default.{kind}")
    vorufi.create_default(kind, path)
    assert vorufi.read(path, kind=kind) == show_json(path, kind)


@pytest.mark.parametrize("kind", vorufi.kinds())
def test_every_kind_reads_as_the_command_shows_it(command, tmp_path, kind):
    """Made by hand, so that kinds without a creator are covered too: the
    layout's size of odd bytes, stamped with the version this release writes."""
    described = vorufi._inspector.KIND_BY_NAME[kind]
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
    vorufi.Spectrum.create(str(tmp_path / "spectrum.qzf"), [5, 6], force=True)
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
            ("missing.qzf", "No such file or directory"), ("notes.txt", "cannot tell its kind"),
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
    vorufi.create_default("qzf", settings, force=True)
    with pytest.raises(vorufi.FileError, match="holds a quantification settings file"):
        vorufi.Spectrum(settings)


def test_versions_read_as_their_shortest_text(tmp_path):
    path = str(tmp_path / "v.spc")
    vorufi.Spectrum.create(path, [1])
    for version in (0.4, 0.45, 0.05):
        set_version(path, version)
        assert vorufi.identify(path)["version"] == version
    set_version(path, math.nan)
    # JSON has no NaN: null, and a note says why.
    info = vorufi.identify(path)
    assert info["version"] is None and "not a number" in info["note"]


def section_of(kind, name):
    return next(s for s in vorufi._inspector.KIND_BY_NAME[kind]["sections"] if s["name"] == name)


def analysed_spectrum(path):
    """A spectrum with two regions of interest, project data and two result
    lines, written through the library's writers at the described offsets."""
    import ctypes
    from vorufi._native import call, call_sorted
    vorufi.Spectrum.create(path, np.arange(300) * 3, label="Basalt 7, rim")
    count = ctypes.c_int16(2)
    rows = [(ctypes.c_int16 * 48)(*values) for values in ([5, 6], [9, 10], [1, 1], [3], [4, 2])]
    labels = ctypes.create_string_buffer(b"Fe Ka".ljust(8, b"\0") + b"Si Ka", 48 * 8)
    call_sorted("write_rois", path, section_of("spc", "rois")["arguments"],
                [ctypes.byref(count), *rows[:3], labels, *rows[3:]])
    call("write_spr_projData", path, ctypes.create_string_buffer(b"granites", 256),
         ctypes.create_string_buffer(b"c:\\projects", 256))
    for text in (b"Fe 12.5", b"Si 3.1"):
        call("write_spr_QuantResult", path, ctypes.create_string_buffer(text, 256))


# The analysis blocks lie between the header and the channels.
ANALYSIS_BLOCKS = (638, 3840)


@pytest.mark.parametrize("seed", [None, 4, 5])
def test_spectra_with_analysis_blocks_and_result_lines_read_as_the_command_shows_them(
        command, tmp_path, seed):
    path = str(tmp_path / "basalt.spc")
    analysed_spectrum(path)
    if seed is not None:
        # Odd values in every analysis block, counts included.
        scramble(path, seed, keep=[(0, ANALYSIS_BLOCKS[0]), (ANALYSIS_BLOCKS[1], 1 << 20)])
    got = vorufi.read(path)
    assert got == show_json(path)
    sections = got["sections"]
    assert sections["result_lines"]["fields"]["result_lines"]["value"] == ["Fe 12.5\r\n",
                                                                          "Si 3.1\r\n"]
    assert sections["proj_root"]["fields"]["proj_root"]["value"] == "c:\\projects"
    if seed is None:
        rois = sections["rois"]["fields"]
        assert rois["roi_count"]["value"] == 2 and rois["roi_labels"]["value"][:2] == ["Fe Ka",
                                                                                      "Si Ka"]
        assert rois["roi_count"]["offset"] == section_of("spc", "rois")["arguments"][0]


def test_a_spectrum_without_result_lines_has_none(command, tmp_path):
    path = str(tmp_path / "plain.spc")
    vorufi.Spectrum.create(path, [1, 2])
    got = vorufi.read(path)
    assert got == show_json(path)
    assert got["sections"]["result_lines"]["fields"]["result_lines"]["value"] == []


def configuration_file(tmp_path, kind, version):
    """The default file of `kind` stamped with `version` and cut to the
    length its version's release wrote."""
    path = str(tmp_path / f"{kind}-{version}.cfg")
    vorufi.create_default(kind, path)
    stamped_and_cut(path, kind, version)
    return path


@pytest.mark.parametrize("kind", ["cfg", "csp"])
@pytest.mark.parametrize("version", [0.2, 0.49, float(vorufi.__version__)])
def test_configuration_files_of_each_age_read_as_the_command_shows_them(
        command, tmp_path, kind, version):
    path = configuration_file(tmp_path, kind, version)
    got = vorufi.read(path)  # the kind told by the content, as the command tells it
    assert got["kind"] == kind
    assert got == show_json(path)
    # Older files get substitutes for what came later (a CSP file, shorter
    # than the standard layout, has fields past its end at any age).
    notes = {f.get("note", "").split(":")[0] for s in got["sections"].values()
             for f in s["fields"].values()}
    assert ("substitute" in notes) == (version < float(vorufi.__version__))


def test_a_file_cut_short_marks_the_fields_past_its_end(command, tmp_path):
    path = configuration_file(tmp_path, "cfg", 0.2)
    fields = [f for s in vorufi.read(path)["sections"].values() for f in s["fields"].values()]
    past = [f for f in fields if f["offset"] + f["width"] > os.path.getsize(path)]
    assert past and all(f["note"] == "not in this file: it ends before this field does"
                        for f in past)


def test_partial_reads_give_the_sections_a_damaged_file_holds_whole(command, tmp_path):
    whole = str(tmp_path / "w.spc")
    vorufi.Spectrum.create(whole, [3, 4], label="Fe")
    cut = str(tmp_path / "cut.spc")
    open(cut, "wb").write(open(whole, "rb").read()[:3000])
    with pytest.raises(vorufi.FileError, match="damaged: shorter than its layout"):
        vorufi.read(cut)
    doc = vorufi.read(cut, partial=True)
    assert doc == show_json(cut, None, "--partial")
    assert doc["sections"]["spect_label"]["fields"]["spect_label"]["value"] == "Fe"
    assert "data" in [c["section"] for c in doc["cut"]] and "data" not in doc["sections"]
    assert vorufi.read(whole, partial=True)["cut"] == []


def test_stored_text_reads_in_the_encoding_asked_for(command, tmp_path):
    path = str(tmp_path / "t.spc")
    vorufi.Spectrum.create(path, [1])
    with open(path, "r+b") as f:
        f.seek(64)
        f.write("/data/ü–".encode("utf-8") + b"\x81\0")
    label = lambda **kw: vorufi.read(path, sections=["spect_label"], **kw)[
        "sections"]["spect_label"]["fields"]["spect_label"]["value"]
    assert label() == "/data/Ã¼â€“\\x81" == label(encoding="cp1252")
    assert label(encoding="utf-8") == "/data/ü–\\x81"
    status, out, _ = run_command("show", "--json", "--encoding", "utf-8", path)
    assert json.loads(out)["sections"]["spect_label"]["fields"]["spect_label"]["value"] == \
        label(encoding="utf-8")
    with pytest.raises(ValueError, match="unknown encoding"):
        label(encoding="ebcdic")
