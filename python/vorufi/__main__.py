"""python3 -m vorufi stack|plot: an archive into one HyperSpy file, spectra into a figure.

Exit status: 0 when every file was taken, 1 when a file failed (or was
left out), 2 for a usage error, 130 when stopped by Ctrl-C.
"""

import argparse
import importlib.util
import os
import shutil
import sys
import time
import warnings

from . import FileError, LoadWarning, load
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
    with warnings.catch_warnings(record=True) as caught:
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
    stack.set_defaults(run=_stack)
    plot = commands.add_parser("plot", help="spectra overlaid on a keV axis")
    plot.add_argument("files", nargs="+")
    plot.add_argument("-o", "--output", required=True, help="out.png, .svg or .pdf")
    plot.add_argument("--elements", nargs="+", metavar="EL", help="mark their X-ray lines")
    plot.add_argument("--log", action="store_true", help="counts on a log scale")
    plot.add_argument("--ev-per-channel", type=float,
                      help="calibration (default 10, with a warning)")
    plot.set_defaults(run=_plot)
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
