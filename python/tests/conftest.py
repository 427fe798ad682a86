import json
import os
import shutil
import subprocess

import pytest

BUILD_DIR = os.environ.get("VORUFI_BUILD_DIR", "")
COMMAND = os.environ.get("VORUFI_COMMAND") or os.path.join(BUILD_DIR, "vorufi")


def run_command(*args):
    """The vorufi command's exit status, standard output and standard error."""
    done = subprocess.run([COMMAND, *args], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def show_json(path, kind=None):
    status, out, err = run_command("show", "--json", *(["--kind", kind] if kind else []), path)
    assert status == 0, err
    return json.loads(out)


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
