"""The install the README gives: `python3 -m pip install --no-index
--no-build-isolation <build>/python` into a fresh `python3 -m venv
--system-site-packages`, then the package used from there alone, with no
VORUFI_* variable, no PYTHONPATH and the build tree out of reach of its
search."""
import os
import subprocess
import sys
import tempfile

source, version = sys.argv[1], sys.argv[2]

PROBE = r"""
import importlib.metadata, os, sys
import vorufi
here = os.path.realpath(sys.argv[1])
path = os.path.join(here, "elsewhere", "x.spc")
os.makedirs(os.path.dirname(path))
vorufi.Spectrum.create(path, [4, 5, 6])
assert vorufi.read(path)["kind"] == "spc", vorufi.read(path)
assert vorufi.Spectrum(path).channels.tolist() == [4, 5, 6]
site = os.path.realpath(os.path.dirname(vorufi.__file__))
assert site.startswith(os.path.realpath(sys.prefix)), (site, sys.prefix)
for library in (vorufi._native.LIBRARY, vorufi._native.INSPECTOR):
    assert os.path.dirname(os.path.realpath(library._name)) == site, library._name
print(vorufi.__version__, importlib.metadata.version("vorufi"))
"""

with tempfile.TemporaryDirectory(prefix="vorufi-venv-") as scratch:
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("VORUFI_", "PYTHON", "PIP_")) and k != "LD_LIBRARY_PATH"}
    env["PIP_NO_INPUT"] = "1"
    venv = os.path.join(scratch, "env")
    python = os.path.join(venv, "bin", "python")

    def run(*command):
        done = subprocess.run(command, cwd=scratch, env=env, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)} failed ({done.returncode}):\n"
                     f"{done.stdout}\n{done.stderr}")
        return done.stdout

    run(sys.executable, "-m", "venv", "--system-site-packages", venv)
    run(python, "-m", "pip", "install", "--no-index", "--no-build-isolation", source)
    said = run(python, "-c", PROBE, scratch).split()
    if said != [version, version]:
        sys.exit(f"the installed package says version {said}, not {version}")
    print(f"vorufi {version} installed and working in a fresh venv")
