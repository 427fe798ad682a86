import json
import os
import re
import shutil
import struct
import subprocess

import pytest

BUILD_DIR = os.environ.get("VORUFI_BUILD_DIR", "")
COMMAND = os.environ.get("VORUFI_COMMAND") or os.path.join(BUILD_DIR, "vorufi")


def run_command(*args):
    """The vorufi command's exit status, standard output and standard error."""
    done = subprocess.run([COMMAND, *args], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def show_json(path, kind=None, *options):
    """`vorufi show --json` (with `options`) as vorufi.read gives it: the one
    difference is that a raw field's hex text (or list of them) is bytes there."""
    status, out, err = run_command("show", "--json", *(["--kind", kind] if kind else []),
                                   *options, path)
    assert status == 0, err
    document = json.loads(out)
    for section in document["sections"].values():
        for field in section["fields"].values():
            if field["type"] == "raw":
                hex_text = field["value"]
                field["value"] = (bytes.fromhex(hex_text) if isinstance(hex_text, str)
                                  else [bytes.fromhex(h) for h in hex_text])
    return document


def stamped_and_cut(path, kind, version):
    """Stamps the file with `version` and cuts it to the bytes that a whole
    file of that version holds at least, as the inspector tells them of a
    file that ends just past its version."""
    import vorufi
    offset = vorufi._inspector.KIND_BY_NAME[kind]["version_offset"]
    data = bytearray(open(path, "rb").read())
    data[offset:offset + 4] = struct.pack("<f", version)
    probe = path + ".probe"
    open(probe, "wb").write(data[:offset + 4])
    damage = vorufi.identify(probe, kind)["damage"][0]
    os.remove(probe)
    needed = int(re.fullmatch(r"shorter than its layout \(\d+ of (\d+) bytes\)", damage)[1])
    open(path, "wb").write(data[:needed])


@pytest.fixture
def command():
    if not os.path.isfile(COMMAND):
        pytest.skip("the vorufi command is not built (set VORUFI_COMMAND)")
    return run_command


@pytest.fixture
def build_dir():
    if not BUILD_DIR or not shutil.which("cmake"):
        pytest.skip("needs VORUFI_BUILD_DIR and cmake")
    return BUILD_DIR
