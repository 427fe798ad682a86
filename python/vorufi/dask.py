"""Batch work on a Dask distributed cluster: upgrades (each task's files
made durable together), exports mirroring a tree, and stacks of channels
read wherever the tasks run.

    from distributed import Client
    import vorufi.dask
    client = Client("tcp://scheduler:8786")
    table, summary = vorufi.dask.upgrade(["archive/"])
    table, summary = vorufi.dask.export("archive/", "csv/", format="msa")
    vorufi.dask.read_stack(vorufi.spectrum_files("archive/")).sum().compute()

Every task is a pure function of its files: paths in, table rows out,
nothing kept on the worker after it. The inspector decides what is taken,
named and written, as it does for the vorufi command; this module only
hands out its calls. distributed is imported only where a client is needed.
"""

import ctypes
import os
import sys
import uuid

import numpy as np

from . import _load
from ._native import INSPECTOR, FileError, _document, _raise, encoded_path, inspect

FILES_PER_TASK = 256
FORCE = 2  # VORUFI_INSPECT_FORCE
UPGRADE_COLUMNS = ("path", "kind", "before", "after", "status", "message", "warning", "worker")
EXPORT_COLUMNS = ("path", "target", "status", "message", "worker")


class TaskError(RuntimeError):
    """A task that could not finish: its name, the worker and the files it held."""


def _declare(name, params):
    fn = getattr(INSPECTOR, name, None)
    if fn is not None:
        fn.argtypes, fn.restype = params, ctypes.c_void_p
    return fn


_paths_type = ctypes.POINTER(ctypes.c_char_p)
_upgrade_batch = _declare("vorufi_inspect_upgrade_batch", [_paths_type, ctypes.c_uint])
_declare("vorufi_inspect_upgrade_files", [_paths_type])
_declare("vorufi_inspect_export_plan", [ctypes.c_char_p] * 3)
_declare("vorufi_inspect_export", [ctypes.c_char_p] * 3 + [ctypes.c_uint])


def _path_array(paths):
    names = [encoded_path(p) for p in paths]
    return (ctypes.c_char_p * (len(names) + 1))(*names, None)


def _worker_name():
    """The address of the worker running this, None outside a worker."""
    if "distributed" not in sys.modules:
        return None
    try:
        return sys.modules["distributed"].get_worker().address
    except ValueError:
        return None


def _failing_task(name, paths, error):
    worker = _worker_name() or "the client"
    held = paths[0] if len(paths) == 1 else f"{paths[0]} and {len(paths) - 1} more files"
    return TaskError(f"{name} on {worker} ({held}): {error}")


def get_client(client=None):
    """`client`, else the active distributed client; ValueError when none is."""
    if client is not None:
        return client
    try:
        import distributed
    except ImportError:
        raise ImportError("vorufi.dask needs distributed (Debian's python3-distributed)") from None
    try:
        return distributed.get_client()
    except ValueError:
        raise ValueError("no Dask client is active: make one (distributed.Client(address) or "
                         "Client(LocalCluster())) or give client=") from None


# Tasks. Each takes its paths and returns its rows; nothing outlives the call.

def _upgrade_task(name, paths):
    try:
        document = _document("vorufi_inspect_upgrade_batch",
                             _upgrade_batch(_path_array(paths), 0))
        if "error" in document:
            _raise(document)
        rows = document["files"]
    except Exception as e:
        raise _failing_task(name, paths, e) from e
    worker = _worker_name()
    return [dict({c: row.get(c) for c in UPGRADE_COLUMNS}, worker=worker) for row in rows]


def _upgrade_files_task(paths):
    return inspect("vorufi_inspect_upgrade_files", _path_array(paths))


def _export_plan_task(root, out_dir, format):
    return inspect("vorufi_inspect_export_plan", encoded_path(root), encoded_path(out_dir),
                   format.encode())


def _export_task(name, pairs, format, flags):
    rows, worker = [], _worker_name()
    try:
        for path, target in pairs:
            row = _document("vorufi_inspect_export", INSPECTOR.vorufi_inspect_export(
                encoded_path(path), encoded_path(target), format.encode(), flags))
            if "error" in row:
                _raise(row)
            rows.append(dict(row, worker=worker))
    except Exception as e:
        raise _failing_task(name, [p for p, _ in pairs], e) from e
    return rows


def _read_task(paths, count):
    try:
        return _load._block(paths, count)
    except FileError as e:
        worker = _worker_name()
        if worker is not None:
            e.message = f"{e.message} (on worker {worker})"
        raise


# Running them.

class _ClientPaths:
    """Relative paths are the client's: workers get them absolute, and the
    rows name them as they were given, as the command names what it walks."""

    def __init__(self, given):
        cwd = os.getcwd()
        self.forms = [(os.path.join(cwd, g), g) for g in given if not os.path.isabs(g)]

    @staticmethod
    def absolute(path):
        return path if os.path.isabs(path) else os.path.join(os.getcwd(), path)

    def given(self, text):
        if text is None:
            return None
        for absolute, given in self.forms:
            if text == absolute or text.startswith(absolute + os.sep):
                return given + text[len(absolute):]
            text = text.replace(absolute + os.sep, given + os.sep)
        return text

    def rows(self, rows, keys):
        return [dict(r, **{k: self.given(r[k]) for k in keys}) for r in rows]

def _batches(items, size):
    if size < 1:
        raise ValueError(f"files_per_task must be at least 1, not {size}")
    return [items[i:i + size] for i in range(0, len(items), size)]


def _table(rows, columns, frame):
    if frame is None or frame:
        try:
            import pandas
        except ImportError:
            if frame:
                raise
        else:
            return pandas.DataFrame(rows, columns=list(columns))
    return rows


class _Run:
    """The rows of tasks as they finish; on Ctrl-C the tasks not finished
    are cancelled and counted as not taken."""

    def __init__(self, client, futures, sizes):
        self.rows, self.not_taken, self.interrupted = [], 0, False
        from distributed import as_completed
        done = {}
        try:
            for future in as_completed(futures):
                done[future.key] = future.result()
        except KeyboardInterrupt:
            self.interrupted = True
            client.cancel([f for f in futures if f.key not in done])
        for future, size in zip(futures, sizes):
            if future.key in done:
                self.rows.extend(done[future.key])
            else:
                self.not_taken += size


def _run_upgrade(paths, client, files_per_task):
    client = get_client(client)
    if isinstance(paths, (str, os.PathLike)):
        paths = [paths]
    paths = [os.fspath(p) for p in paths]
    names = _ClientPaths(paths)
    run_id = uuid.uuid4().hex[:8]
    found = client.submit(_upgrade_files_task, [names.absolute(p) for p in paths],
                          key=f"vorufi-upgrade-walk-{run_id}", pure=False).result()
    batches = _batches(found["files"], files_per_task)
    futures = [client.submit(_upgrade_task, f"vorufi-upgrade-{i}", batch,
                             key=f"vorufi-upgrade-{i}-{run_id}", pure=False)
               for i, batch in enumerate(batches)]
    run = _Run(client, futures, [len(b) for b in batches])
    refused = [{"path": f["path"], "kind": None, "before": None, "after": None,
                "status": "failed", "message": f["message"], "warning": None, "worker": None}
               for f in found["failed"]]
    rows = names.rows(refused + run.rows, ("path", "message"))
    statuses = [r["status"] for r in rows]
    counts = {"upgraded": statuses.count("upgraded"),
              "already current": statuses.count("current"),
              "failed": statuses.count("failed"),
              "warnings": sum(1 for r in rows if r["warning"] and r["status"] != "failed")}
    summary = {"counts": counts,
               "links_skipped": [names.given(p) for p in found["links_skipped"]],
               "not_taken": run.not_taken}
    return rows, summary, run.interrupted


def upgrade(paths, client=None, files_per_task=FILES_PER_TASK, frame=None):
    """Brings every file under `paths` (files, and directories at every
    depth, as `vorufi upgrade -r` takes them) to the written version, in
    tasks of `files_per_task` files on the cluster of `client` (the active
    one unless given); each task's files are made durable together, each
    file all or nothing, and a task whose worker dies is run again.

    Returns (table, summary): a row per file (path, kind, before, after,
    status "upgraded" | "current" | "failed", message, warning, worker), a
    pandas DataFrame when pandas is there (frame=False: a list of dicts),
    and {"counts": {"upgraded", "already current", "failed", "warnings"},
    "links_skipped": [...], "not_taken": 0}. A task that cannot finish
    raises TaskError naming it, its worker and its files."""
    rows, summary, interrupted = _run_upgrade(paths, client, files_per_task)
    if interrupted:
        raise KeyboardInterrupt
    return _table(rows, UPGRADE_COLUMNS, frame), summary


def _run_export(root, out_dir, format, client, force, files_per_task):
    client = get_client(client)
    root, out_dir = os.fspath(root), os.fspath(out_dir)
    names = _ClientPaths([root, out_dir])
    run_id = uuid.uuid4().hex[:8]
    plan = client.submit(_export_plan_task, names.absolute(root), names.absolute(out_dir),
                         format,
                         key=f"vorufi-export-walk-{run_id}", pure=False).result()
    pairs = [(e["path"], e["target"]) for e in plan["exports"]]
    batches = _batches(pairs, files_per_task)
    futures = [client.submit(_export_task, f"vorufi-export-{i}", batch, format,
                             FORCE if force else 0, key=f"vorufi-export-{i}-{run_id}",
                             pure=False)
               for i, batch in enumerate(batches)]
    run = _Run(client, futures, [len(b) for b in batches])
    refused = [{"path": f["path"], "target": None, "status": "failed", "message": f["message"],
                "worker": None} for f in plan["failed"]]
    rows = names.rows(refused + run.rows, ("path", "target", "message"))
    exported = sum(1 for r in rows if r["status"] == "exported")
    summary = {"counts": {"exported": exported, "failed": len(rows) - exported, "warnings": 0},
               "links_skipped": [names.given(p) for p in plan["links_skipped"]],
               "not_taken": run.not_taken,
               "calibration_note": plan["calibration_note"] if exported else None}
    return rows, summary, run.interrupted


def export(root, out_dir, format="csv", client=None, force=False,
           files_per_task=FILES_PER_TASK, frame=None):
    """Exports every spectrum under the directory `root` into the same place
    under `out_dir`, as `vorufi export -r ROOT --output-dir OUT_DIR` makes
    them (format "csv", the spc2csv text, or "msa"), in tasks on the cluster
    of `client` (the active one unless given). An export already there is a
    failure unless `force`.

    Returns (table, summary): a row per spectrum (path, target, status
    "exported" | "failed", message, worker), a DataFrame when pandas is
    there, and {"counts": {"exported", "failed", "warnings"},
    "links_skipped", "not_taken", "calibration_note"}."""
    rows, summary, interrupted = _run_export(root, out_dir, format, client, force,
                                             files_per_task)
    if interrupted:
        raise KeyboardInterrupt
    return _table(rows, EXPORT_COLUMNS, frame), summary


def _channel_count(path):
    document = inspect("vorufi_inspect_read", encoded_path(path), b"spc",
                       _path_array(["data"]), 0, None)
    return len(document["sections"]["data"]["fields"]["channels"]["value"])


def read_stack(paths, files_per_chunk=_load.LAZY_CHUNK_FILES, count=None):
    """The spectra `paths` as a dask array (files x channels, int32) whose
    chunks of `files_per_chunk` files read them through the library where
    the task runs: on the cluster when a distributed client is active, else
    in threads. `count` is their channel count (the first file's unless
    given); a file that holds another count fails its chunk naming it."""
    import dask.array as da
    from dask.base import tokenize

    paths = [os.fspath(p) for p in paths]
    if not paths:
        raise ValueError("no spectra to read")
    if count is None:
        count = _channel_count(paths[0])
    chunks = _batches(paths, files_per_chunk)
    name = "vorufi-read-" + tokenize(paths, count, files_per_chunk)
    graph = {(name, i, 0): (_read_task, chunk, count) for i, chunk in enumerate(chunks)}
    return da.Array(graph, name, chunks=(tuple(len(c) for c in chunks), (count,)),
                    dtype=np.int32)
