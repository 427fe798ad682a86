"""Creating, upgrading, finding the library, and the installed package."""

import errno
import os
import pickle
import pydoc
import struct
import subprocess
import sys

import numpy as np
import pytest

import vorufi
from conftest import stamped_and_cut

PACKAGE_DIR = os.path.dirname(vorufi.__file__)
CREATABLE = [k for k in vorufi.kinds() if vorufi._inspector.KIND_BY_NAME[k]["creator"]]


def test_create_default_lays_down_what_the_command_makes(command, tmp_path, monkeypatch):
    assert "spc" in CREATABLE and "qzf" in CREATABLE
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    ours.mkdir()
    theirs.mkdir()
    for kind in CREATABLE:
        # The same relative name in each: a spectrum keeps the path it was made with.
        name = f"new.{kind}"
        monkeypatch.chdir(ours)
        vorufi.create_default(kind, name)
        monkeypatch.chdir(theirs)
        status, _, err = command("new", kind, name)
        assert status == 0, err
        assert (ours / name).read_bytes() == (theirs / name).read_bytes(), kind


def test_create_default_refuses_what_it_cannot_make(tmp_path):
    with pytest.raises(ValueError, match="makes no new energy table"):
        vorufi.create_default("eng", str(tmp_path / "t.eng"))
    with pytest.raises(ValueError, match="unknown kind"):
        vorufi.create_default("nothing", str(tmp_path / "t.x"))
    with pytest.raises(vorufi.FileError, match="is a directory"):
        vorufi.create_default("qzf", str(tmp_path))


def default_bytes(kind, name, directory):
    directory.mkdir(exist_ok=True)
    vorufi.create_default(kind, str(directory / name), force=True)
    return (directory / name).read_bytes()


@pytest.mark.parametrize("kind, name, existing", [
    # Longer than its layout: the old bytes past the end must go.
    ("sem", "big.sem", lambda path: vorufi.create_default("sem", path)),
    # Another kind's larger file, whose content would outlive the new one.
    ("qzf", "settings.cfg", lambda path: vorufi.create_default("cfg", path)),
])
def test_create_default_replaces_an_existing_file_only_when_told(tmp_path, kind, name, existing):
    path = str(tmp_path / name)
    existing(path)
    with open(path, "ab") as f:
        f.write(b"\x5a" * 5000)
    before = open(path, "rb").read()
    with pytest.raises(vorufi.FileError) as raised:
        vorufi.create_default(kind, path, force=True)
    assert raised.value.errno == errno.EEXIST and raised.value.filename == path
    assert str(raised.value) == f"{path}: already exists; give overwrite=True to replace it"
    assert open(path, "rb").read() == before
    vorufi.create_default(kind, path, overwrite=True, force=True)
    assert open(path, "rb").read() == default_bytes(kind, name, tmp_path / "fresh")
    info = vorufi.identify(path, kind)
    assert not info["damaged"] and info["current"] is not False


@pytest.mark.parametrize("kind, name, refused", [
    ("qzf", "x.cfg", True), ("spc", "x.QZF", True), ("spc", "x.Spc", False),
    ("csp", "x.cfg", False), ("cfg", "x.cfg2", False),  # no kind's extension: kind= reads it
])
def test_create_default_refuses_another_kind_s_extension_unless_forced(command, tmp_path, kind,
                                                                       name, refused):
    path = str(tmp_path / name)
    if refused:
        with pytest.raises(ValueError) as raised:
            vorufi.create_default(kind, path)
        assert not os.path.exists(path)
        status, _, err = command("new", kind, path)
        assert status == 2
        assert err == f"vorufi: {raised.value}\n".replace("force=True", "--force")
        vorufi.create_default(kind, path, force=True)
    else:
        vorufi.create_default(kind, path)
    info = vorufi.identify(path, kind)
    assert not info["damaged"] and info["current"] is not False


def test_file_errors_are_os_errors_with_the_system_s_number(tmp_path):
    (tmp_path / "plain.spc").write_bytes(b"")
    cases = [(tmp_path / "missing.spc", errno.ENOENT, "No such file or directory"),
             (tmp_path / "plain.spc" / "under.spc", errno.ENOTDIR, "Not a directory"),
             (tmp_path, None, "is a directory")]
    for path, number, words in cases:
        with pytest.raises(OSError) as raised:
            vorufi.read(str(path), kind="spc")
        e = raised.value
        assert isinstance(e, vorufi.FileError)
        assert (e.errno, e.filename, e.path) == (number, str(path), str(path))
        assert e.strerror == (os.strerror(number) if number else None)
        assert str(e).startswith(f"{path}: {words}")  # the command's words, as before
        again = pickle.loads(pickle.dumps(e))
        assert (type(again), str(again), again.errno, again.filename) == (
            vorufi.FileError, str(e), e.errno, e.filename)


def test_every_public_name_has_a_docstring_that_help_shows():
    assert pydoc.getdoc(vorufi)
    for name in vorufi.__all__:
        obj = getattr(vorufi, name)
        members = [(name, obj)]
        if isinstance(obj, type):
            members += [(f"{name}.{m}", getattr(obj, m)) for m, v in vars(obj).items()
                        if not m.startswith("_")]
        for shown, member in members:
            doc = pydoc.getdoc(member)
            assert doc, f"{shown} has no docstring"
            assert doc.splitlines()[0] in pydoc.render_doc(obj, renderer=pydoc.plaintext), shown


def test_the_command_and_the_package_name_one_release(command):
    status, out, _ = command("--version")
    assert status == 0 and out.strip() == "vorufi " + vorufi.__version__


def test_upgrade_brings_an_old_spectrum_to_the_written_version(tmp_path):
    path = str(tmp_path / "old.spc")
    vorufi.Spectrum.create(path, [10, 20, 30], label="kept")
    with open(path, "r+b") as f:
        f.write(struct.pack("<f", 0.5))
    assert vorufi.read(path)["current"] is False
    assert vorufi.upgrade(path) is True
    after = vorufi.Spectrum(path)
    assert after.version == float(vorufi.__version__) and after.channels.tolist() == [10, 20, 30]
    assert vorufi.read(path)["current"] is True
    assert vorufi.upgrade(path) is False  # a current file is left alone
    settings = str(tmp_path / "s.qzf")
    vorufi.create_default("qzf", settings)
    with pytest.raises(ValueError, match="has no upgrade"):
        vorufi.upgrade(settings)


@pytest.mark.parametrize("kind, name, version", [("spc", "old.spc", 0.5),
                                                 ("cfg", "old.cfg", 0.49),
                                                 ("csp", "old.cfg", 0.49),
                                                 ("csp", "older.cfg", 0.2)])
def test_upgrade_gives_the_bytes_the_command_gives(command, tmp_path, monkeypatch, kind, name,
                                                   version):
    monkeypatch.chdir(tmp_path)  # a relative name: both store the full path
    vorufi.create_default(kind, name)
    with open(name, "r+b") as f:
        f.seek(4)
        f.write(b"\x12\x34\x56\x78")  # a header value of the file's own, which both keep
    stamped_and_cut(name, kind, version)
    old = open(name, "rb").read()
    vorufi.upgrade(name)
    ours = open(name, "rb").read()
    open(name, "wb").write(old)
    status, _, err = command("upgrade", name)
    assert status == 0, err
    assert ours == open(name, "rb").read()
    assert ours[4:8] == b"\x12\x34\x56\x78" and vorufi.read(name)["current"]
    assert vorufi.read(name)["kind"] == kind


def run_python(code, cwd, **env):
    """A fresh interpreter on a copy of the package, so that where it finds
    the library is what is under test."""
    full = {k: v for k, v in os.environ.items() if k not in ("VORUFI_LIB", "LD_LIBRARY_PATH")}
    full.update(env)
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, env=full,
                          capture_output=True, text=True)


@pytest.fixture
def lone_package(tmp_path):
    """The package without the build's note of where the library lies."""
    root = tmp_path / "site"
    (root / "vorufi").mkdir(parents=True)
    for name in os.listdir(PACKAGE_DIR):
        if name.endswith((".py", ".json")) and name != "_location.py":
            (root / "vorufi" / name).write_bytes(open(os.path.join(PACKAGE_DIR, name), "rb").read())
    return root


def test_the_library_is_found_through_an_absolute_vorufi_lib(lone_package, tmp_path):
    library = vorufi._native.LIBRARY._name
    probe = "import vorufi; print(vorufi._native.LIBRARY._name)"
    for given in (library, os.path.dirname(library)):
        done = run_python(probe, tmp_path, PYTHONPATH=str(lone_package), VORUFI_LIB=given)
        assert done.returncode == 0, done.stderr
        assert os.path.samefile(done.stdout.strip(), library)
    relative = run_python(probe, tmp_path, PYTHONPATH=str(lone_package), VORUFI_LIB="lib.so")
    assert "ImportError" in relative.stderr and "absolute path" in relative.stderr


def test_a_missing_library_says_how_to_set_vorufi_lib(lone_package, tmp_path):
    # A library in the current directory is never taken by accident.
    (tmp_path / "libvorufi32.so").write_bytes(b"not a library")
    done = run_python("import vorufi", tmp_path, PYTHONPATH=str(lone_package),
                      VORUFI_LIB=str(tmp_path / "gone" / "libvorufi32.so"))
    if done.returncode == 0:
        pytest.skip("a libvorufi32.so is installed on the loader's path")
    assert "ImportError" in done.stderr and "set VORUFI_LIB" in done.stderr
    assert "not a library" not in done.stderr and "invalid ELF" not in done.stderr


def test_installed_package_finds_its_library(build_dir, tmp_path):
    prefix = tmp_path / "prefix"
    done = subprocess.run(["cmake", "--install", build_dir, "--prefix", str(prefix)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    site = prefix / os.environ.get("VORUFI_PYTHON_SITE", "lib/python3/dist-packages")
    code = ("import vorufi, sys; s = vorufi.Spectrum.create(sys.argv[1], [4, 5]);"
            "print(vorufi._native.LIBRARY._name); print(vorufi._native.INSPECTOR._name);"
            "print(s.channels.tolist())")
    ran = subprocess.run([sys.executable, "-c", code, str(tmp_path / "x.spc")], cwd=tmp_path,
                         env={"PATH": os.environ.get("PATH", ""), "PYTHONPATH": str(site)},
                         capture_output=True, text=True)
    assert ran.returncode == 0, ran.stderr
    library, inspector, channels = ran.stdout.split("\n")[:3]
    assert os.path.realpath(library).startswith(os.path.realpath(prefix))
    assert os.path.dirname(os.path.realpath(inspector)) == os.path.dirname(
        os.path.realpath(library))
    assert channels == "[4, 5]"
    ran = subprocess.run([sys.executable, "-c", "import vorufi; print(vorufi.__version__)"],
                         cwd=tmp_path, env={"PYTHONPATH": str(site)}, capture_output=True, text=True)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.strip() == vorufi.__version__
