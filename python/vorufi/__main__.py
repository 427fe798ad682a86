"""python3 -m vorufi stack|plot|upgrade|export: an archive into one HyperSpy file, spectra
into a figure, a tree upgraded or exported on a Dask cluster.

Exit status: 0 when every file was taken, 1 when a file failed (or was
left out), 2 for a usage error, 130 when stopped by Ctrl-C.
"""

import argparse
import contextlib
import importlib.util
import json
import logging
import os
import shutil
import sys
import time
import warnings
from signal import SIGINT

from . import FileError, LoadWarning, load
from ._native import CATALOG, inspect
from .dask import FILES_PER_TASK
from ._plot import FORMATS, draw


def _progress_line():
    """Draws files done of all, the rate and the time left on a terminal's
    standard error, as the vorufi command does; None elsewhere."""
    if not sys.stderr.isatty():
        return None
    start, drawn = time.monotonic(), [0.0]

    def progress(done, total):
        now = time.monotonic()
        if now - drawn[0] < 0.1 and done != total:
            return
        drawn[0] = now
        filled = done * 30 // total if total else 30
        rate = done / (now - start) if now > start else 0.0
        left = f"{(total - done) / rate:.0f}s" if rate else "?"
        sys.stderr.write(f"\r[{'#' * filled}{'.' * (30 - filled)}] {done}/{total} files, "
                         f"{rate:.0f} files/s, {left} left\x1b[K")
        if done == total:
            sys.stderr.write("\r\x1b[K")
        sys.stderr.flush()
    return progress


def _has_zarr():
    return importlib.util.find_spec("zarr") is not None


def _stack(options):
    if not os.path.isdir(options.directory):
        raise _Usage(f"{options.directory}: not a directory")
    if os.path.splitext(options.output)[1].lower() not in (".hspy", ".zspy"):
        raise _Usage(f"{options.output}: give a .hspy or .zspy name")
    if options.output.lower().endswith(".zspy") and not _has_zarr():
        print("vorufi: writing .zspy needs zarr (Debian's python3-zarr); give a .hspy name",
              file=sys.stderr)
        return 1
    if os.path.lexists(options.output) and not options.force:
        print(f"vorufi: {options.output}: already exists; give --force to replace it",
              file=sys.stderr)
        return 1
    with _cluster(options, needed=False), warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", LoadWarning)
        signal = load(options.directory, lazy=options.lazy, ev_per_channel=options.ev_per_channel,
                      skip_damaged=options.skip_damaged, _progress=_progress_line())
        caught = [w for w in caught if issubclass(w.category, LoadWarning)]
        left_out = any(str(w.message).startswith("left out") for w in caught)
        for w in caught:
            print(f"vorufi: warning: {w.message}", file=sys.stderr)
        _save_whole(signal, options.output)
    count = signal.axes_manager.navigation_size or 1
    print(f"{options.output}: {count} spectra", file=sys.stderr)
    return 1 if left_out else 0


def _save_whole(signal, output):
    """Writes the archive beside its place under a passing name, then puts it
    there: a failed or stopped write leaves no half archive behind."""
    head, name = os.path.split(output)
    passing = os.path.join(head, f".{os.getpid()}-{name}")
    try:
        signal.save(passing, overwrite=True)
        if os.path.isdir(output) and not os.path.islink(output):
            shutil.rmtree(output)  # a .zspy archive is a directory
        os.replace(passing, output)
    except BaseException:
        if os.path.isdir(passing):
            shutil.rmtree(passing, ignore_errors=True)
        elif os.path.lexists(passing):
            os.remove(passing)
        raise


def _plot(options):
    if os.path.splitext(options.output)[1].lower() not in FORMATS:
        raise _Usage(f"{options.output}: give a .png, .svg or .pdf name")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", LoadWarning)
        signals = [load(path, ev_per_channel=options.ev_per_channel) for path in options.files]
    for message in dict.fromkeys(str(w.message) for w in caught
                                 if issubclass(w.category, LoadWarning)):
        print(f"vorufi: warning: {message}", file=sys.stderr)
    try:
        draw(signals, options.output, options.elements or (), options.log)
    except ValueError as e:
        raise _Usage(str(e)) from None
    return 0


class _Usage(Exception):
    pass


@contextlib.contextmanager
def _cluster(options, needed=True):
    """A client of the cluster at --scheduler, or of a local one of --workers
    processes on 127.0.0.1 (of one per core when neither is given and a
    cluster is `needed`); none else."""
    if options.scheduler is None and options.workers is None and not needed:
        yield None
        return
    from distributed import Client, LocalCluster
    if options.scheduler is not None:
        with Client(options.scheduler) as client:
            yield client
        return
    # Standard error is the command's: no word of a taken port or a worker's start.
    logging.getLogger("distributed").setLevel(logging.ERROR)
    warnings.filterwarnings("ignore", module="distributed")
    with LocalCluster(n_workers=options.workers or os.cpu_count(), threads_per_worker=1,
                      processes=True, host="127.0.0.1", dashboard_address=None,
                      silence_logs=logging.ERROR) as cluster, \
            Client(cluster) as client:
        yield client


def _summary(rows, summary, lists, interrupted):
    """The vorufi command's report of a batch, in its words: failures and
    warnings on standard error, then the counts (with `lists`, the files of
    each); its exit status."""
    failed = [r for r in rows if r["status"] == "failed"]
    warned = [r for r in rows if r.get("warning") and r["status"] != "failed"]
    counts = [[what, count] for what, count in summary["counts"].items()
              if what not in ("failed", "warnings")]
    report = inspect("vorufi_inspect_batch_report", json.dumps({
        "counts": counts,
        "failed": [{"path": r["path"], "message": r["message"]} for r in failed],
        "warned": [{"path": r["path"], "message": r["warning"]} for r in warned],
        "links_skipped": summary["links_skipped"], "not_taken": summary["not_taken"],
        "lists": lists, "signal": int(SIGINT) if interrupted else 0}).encode())
    if lists:
        sys.stderr.write(report["stderr"])
    sys.stdout.write(report["stdout"])
    return report["status"]


def _positive(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError(f"must be at least 1, not {value}")
    return value


def _upgrade(options):
    from . import dask as vd
    with _cluster(options) as client:
        rows, summary, interrupted = vd._run_upgrade(options.paths, client,
                                                     options.files_per_task)
    return _summary(rows, summary, not options.quiet, interrupted)


def _export(options):
    from . import dask as vd
    with _cluster(options) as client:
        try:
            rows, summary, interrupted = vd._run_export(options.directory, options.output_dir,
                                                        options.format, client, options.force,
                                                        options.files_per_task)
        except ValueError as e:  # the inspector's refusal of the tree: a usage error
            raise _Usage(str(e)) from None
    if summary["calibration_note"]:
        print(f"vorufi: warning: {summary['calibration_note']}", file=sys.stderr)
    return _summary(rows, summary, True, interrupted)


def _cluster_options(parser):
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="run on the cluster of this scheduler (tcp://host:8786)")
    where.add_argument("--workers", type=_positive, metavar="N",
                       help="run on a local cluster of N worker processes (on 127.0.0.1)")


def _parser():
    parser = argparse.ArgumentParser(prog="python3 -m vorufi", description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    stack = commands.add_parser("stack", help="a directory's spectra into one .hspy/.zspy file")
    stack.add_argument("directory")
    stack.add_argument("-o", "--output", required=True, help="archive.hspy (or .zspy)")
    stack.add_argument("--lazy", action="store_true", help="read and write chunk by chunk")
    stack.add_argument("--ev-per-channel", type=float,
                       help="calibration (default 10, with a warning)")
    stack.add_argument("--skip-damaged", action="store_true",
                       help="leave damaged files out (exit status 1 still says so)")
    stack.add_argument("--force", action="store_true", help="replace an existing output")
    _cluster_options(stack)
    stack.set_defaults(run=_stack)
    plot = commands.add_parser("plot", help="spectra overlaid on a keV axis")
    plot.add_argument("files", nargs="+")
    plot.add_argument("-o", "--output", required=True, help="out.png, .svg or .pdf")
    plot.add_argument("--elements", nargs="+", metavar="EL", help="mark their X-ray lines")
    plot.add_argument("--log", action="store_true", help="counts on a log scale")
    plot.add_argument("--ev-per-channel", type=float,
                      help="calibration (default 10, with a warning)")
    plot.set_defaults(run=_plot)
    upgrade = commands.add_parser("upgrade", help="old files brought to the written version, "
                                  "as `vorufi upgrade -r` does, on a Dask cluster")
    upgrade.add_argument("paths", nargs="+", metavar="PATH", help="files and directories")
    upgrade.add_argument("-q", "--quiet", action="store_true", help="only the summary's counts")
    upgrade.add_argument("--files-per-task", type=_positive, default=FILES_PER_TASK,
                         help="files upgraded (and made durable together) in one task")
    _cluster_options(upgrade)
    upgrade.set_defaults(run=_upgrade)
    export = commands.add_parser("export", help="every spectrum under a directory as text, the "
                                 "tree mirrored, as `vorufi export -r` does, on a Dask cluster")
    export.add_argument("directory")
    export.add_argument("--output-dir", required=True)
    export.add_argument("--format", choices=CATALOG["export_formats"], default="csv")
    export.add_argument("--force", action="store_true", help="replace exports already there")
    export.add_argument("--files-per-task", type=_positive, default=FILES_PER_TASK,
                        help="spectra exported in one task")
    _cluster_options(export)
    export.set_defaults(run=_export)
    return parser


def main(argv=None):
    parser = _parser()
    options = parser.parse_args(argv)
    try:
        return options.run(options)
    except _Usage as e:
        parser.error(str(e))
    except KeyboardInterrupt:
        sys.stderr.write("\r\x1b[K" if sys.stderr.isatty() else "")
        print("vorufi: stopped", file=sys.stderr)
        return 130
    except (FileError, ValueError, ImportError, OSError) as e:
        print(f"vorufi: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
