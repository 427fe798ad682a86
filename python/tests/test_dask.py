"""vorufi.dask on a real local cluster of worker processes: upgrades, exports
and stacks equal to the single-machine ones byte for byte, a worker killed
in the middle of an upgrade, and `python3 -m vorufi upgrade|export`."""

import os
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import vorufi

distributed = pytest.importorskip("distributed")
vd = pytest.importorskip("vorufi.dask")

OLD_VERSION = 0.5


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        yield client


def old_spectrum(path, counts, label="old"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    vorufi.Spectrum.create(path, counts, label=label)
    with open(path, "r+b") as f:
        f.write(struct.pack("<f", OLD_VERSION))


@pytest.fixture
def tree(tmp_path):
    """Old spectra in several directories (named so that plain sorting
    misorders them), a current one, an old configuration file, a damaged
    spectrum and a link, which walks skip."""
    root = tmp_path / "tree"
    for d in ("a", "b/deep", "c"):
        for i in (1, 2, 10):
            old_spectrum(str(root / d / f"s{i}.spc"), np.arange(32) * i, label=f"{d} {i}")
    vorufi.Spectrum.create(root / "current.spc", [1, 2, 3], label="current")
    vorufi.create_default("cfg", root / "settings.cfg")
    with open(root / "settings.cfg", "r+b") as f:
        f.write(struct.pack("<f", 0.49))
    (root / "b" / "cut.spc").write_bytes(open(root / "a" / "s1.spc", "rb").read()[:40])
    os.symlink(root / "a" / "s1.spc", root / "c" / "link.spc")
    return root


def snapshot(root):
    return {os.path.relpath(os.path.join(d, n), root): open(os.path.join(d, n), "rb").read()
            for d, _, names in os.walk(root) for n in names
            if not os.path.islink(os.path.join(d, n))}


def command_run(command, *args):
    status, out, err = command(*args)
    return status, out, sorted(err.splitlines())


def module_run(*args, cwd=None):
    done = subprocess.run([sys.executable, "-m", "vorufi", *args], capture_output=True,
                          text=True, cwd=cwd)
    return done.returncode, done.stdout, sorted(done.stderr.splitlines())


def test_upgrade_on_the_cluster_gives_the_commands_files_table_and_summary(
        client, command, tree, tmp_path):
    before = tmp_path / "before"
    shutil.copytree(tree, before, symlinks=True)
    table, summary = vd.upgrade([str(tree)], files_per_task=4, frame=False)
    ours = snapshot(tree)
    shutil.rmtree(tree)
    shutil.copytree(before, tree, symlinks=True)
    status, out, err = command("upgrade", "-r", str(tree))
    assert status == 1, err  # the cut spectrum fails
    assert snapshot(tree) == ours and ours != snapshot(before)

    assert summary["counts"] == {"upgraded": 10, "already current": 1, "failed": 1,
                                 "warnings": 0}
    assert summary["links_skipped"] == [str(tree / "c" / "link.spc")]
    by_path = {row["path"]: row for row in table}
    assert len(by_path) == len(table) == 12
    first = by_path[str(tree / "a" / "s1.spc")]
    assert (first["kind"], first["before"], first["status"]) == ("spc", OLD_VERSION, "upgraded")
    assert first["after"] == float(vorufi.__version__) and first["worker"].startswith("tcp://")
    assert by_path[str(tree / "current.spc")]["status"] == "current"
    cut = by_path[str(tree / "b" / "cut.spc")]
    assert cut["status"] == "failed" and cut["message"] in err


def test_export_on_the_cluster_gives_the_commands_tree(client, command, tree, tmp_path):
    for format in ("csv", "msa"):
        ours, theirs = tmp_path / f"ours-{format}", tmp_path / f"theirs-{format}"
        table, summary = vd.export(tree, ours, format=format, files_per_task=3, frame=False)
        status, out, err = command("export", "-r", str(tree), "--output-dir", str(theirs),
                                   "--format", format)
        assert status == 1  # the cut spectrum
        assert snapshot(ours) == snapshot(theirs) and len(snapshot(ours)) == 10
        assert summary["counts"] == {"exported": 10, "failed": 1, "warnings": 0}
        assert (summary["calibration_note"] is not None) == (format == "msa")
        failed, = [r for r in table if r["status"] == "failed"]
        assert failed["path"] == str(tree / "b" / "cut.spc") and failed["message"] in err
    # An export already there is kept unless force.
    _, summary = vd.export(tree, tmp_path / "ours-csv", frame=False)
    assert summary["counts"]["exported"] == 0 and summary["counts"]["failed"] == 11
    _, summary = vd.export(tree, tmp_path / "ours-csv", force=True, frame=False)
    assert summary["counts"]["exported"] == 10


def test_read_stack_equals_the_eager_load_and_names_a_failing_file_and_worker(client, tree):
    files = [str(tree / d / f"s{i}.spc") for d in ("a", "b/deep", "c") for i in (1, 2, 10)]
    stack = vd.read_stack(files, files_per_chunk=4)
    assert stack.chunks == ((4, 4, 1), (32,)) and stack.dtype == np.int32
    eager = vorufi.load(files, ev_per_channel=10.0).data
    assert np.array_equal(stack.compute(), eager)
    assert int(stack.sum().compute()) == int(eager.sum())
    lazy = vorufi.load(files, ev_per_channel=10.0, lazy=True)
    assert np.array_equal(lazy.data.compute(), eager)
    with pytest.raises(vorufi.FileError, match=r"b/gone\.spc.* \(on worker tcp://127\.0\.0\.1"):
        vd.read_stack(files + [str(tree / "b" / "gone.spc")], count=32).compute()


def test_a_worker_killed_during_an_upgrade_loses_and_doubles_no_file(client, tmp_path):
    root = tmp_path / "many"
    for d in range(6):
        for i in range(150):
            old_spectrum(str(root / f"d{d}" / f"s{i}.spc"), [i, d, 1])
    total = 900
    result = {}
    upgrading = threading.Thread(target=lambda: result.update(
        zip(("table", "summary"), vd.upgrade(root, files_per_task=25, frame=False))))
    upgrading.start()
    killed = None
    deadline = time.monotonic() + 60
    while killed is None and upgrading.is_alive() and time.monotonic() < deadline:
        busy = [w for w, keys in client.processing().items()
                if any(str(k).startswith("vorufi-upgrade-") and "walk" not in str(k)
                       for k in keys)]
        if busy:
            killed = busy[0]
            pid = client.run(os.getpid, workers=[killed])[killed]
            os.kill(pid, signal.SIGKILL)
        time.sleep(0.005)
    upgrading.join(120)
    assert killed is not None, "the upgrade ended before a worker could be killed"
    counts = result["summary"]["counts"]
    assert counts["failed"] == 0
    assert counts["upgraded"] + counts["already current"] == total
    paths = [row["path"] for row in result["table"]]
    assert len(paths) == len(set(paths)) == total
    for path in paths:
        assert vorufi.identify(path)["current"] is True
    assert not [n for _, _, names in os.walk(root) for n in names if ".vorufi-tmp" in n]
    client.wait_for_workers(3, timeout=60)


def test_without_a_client_there_is_a_clear_error_and_no_distributed_import(tmp_path):
    code = ("import sys, vorufi.dask\n"
            "assert 'distributed' not in sys.modules\n"
            "try:\n"
            "    vorufi.dask.upgrade(['x'])\n"
            "except ValueError as e:\n"
            "    print(e)\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("no Dask client is active")


def test_the_module_commands_speak_as_the_vorufi_command(client, command, tree, tmp_path):
    scheduler = client.scheduler.address
    theirs = tmp_path / "theirs"
    shutil.copytree(tree, theirs, symlinks=True)
    # The same relative names in each run, from its own directory: the summaries name them.
    ours_run = module_run("upgrade", "--scheduler", scheduler, "tree", cwd=tmp_path)
    os.rename(tree, tmp_path / "ours")
    os.rename(theirs, tree)
    cwd = os.getcwd()
    os.chdir(tmp_path)
    try:
        theirs_run = command_run(command, "upgrade", "-r", "tree")
        assert ours_run == theirs_run and ours_run[0] == 1
        assert module_run("upgrade", "-q", "--scheduler", scheduler, "tree")[1] == \
            command_run(command, "upgrade", "-q", "-r", "tree")[1]
        ours_export = module_run("export", "tree", "--output-dir", "out-ours", "--format", "msa",
                                 "--workers", "2")
        theirs_export = command_run(command, "export", "-r", "tree", "--output-dir",
                                    "out-theirs", "--format", "msa")
    finally:
        os.chdir(cwd)
    assert ours_export[0] == theirs_export[0] == 1
    assert ours_export[1] == theirs_export[1]
    assert [line.replace("out-ours", "out-theirs") for line in ours_export[2]] == \
        theirs_export[2]
    assert snapshot(tmp_path / "out-ours") == snapshot(tmp_path / "out-theirs")
    for usage in (["upgrade", "--workers", "0", "x"],
                  ["upgrade", "--workers", "2", "--scheduler", scheduler, "x"],
                  ["export", "x"],
                  ["export", str(tmp_path / "missing"), "--output-dir", "o", "--workers", "1"]):
        assert module_run(*usage, cwd=tmp_path)[0] == 2, usage
