"""vorufi.load of an archive of spectra of 4,096 channels, against a bare loop
that opens each file and reads its channels into one numpy array; the lazy
sum against the eager load; `python3 -m vorufi stack` into .hspy.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/bench_load.py [FILES]

The aims: the eager load within 1.5 times the bare loop, the lazy sum
within 2 times the eager load. Not a test: the figures depend on the
machine and its load. HyperSpy is imported before any clock starts."""

import os
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np

import hyperspy.api  # noqa: F401  (its import is not the load's)
import vorufi

CHANNELS = 4096


def timed(work):
    start = time.perf_counter()
    result = work()
    return time.perf_counter() - start, result


def main():
    files = int(sys.argv[1]) if len(sys.argv) > 1 else 10_000
    warnings.simplefilter("ignore", DeprecationWarning)
    with tempfile.TemporaryDirectory() as work:
        archive = os.path.join(work, "archive")
        os.mkdir(archive)
        rng = np.random.default_rng(1)
        paths = [os.path.join(archive, f"s{i}.spc") for i in range(files)]
        for path in paths:
            vorufi.Spectrum.create(path, rng.integers(0, 1 << 20, CHANNELS), label="bench")

        # HyperSpy imports its signal classes on first use: not the load's time.
        vorufi.load(paths[:2], ev_per_channel=10.0)
        bare, floor = timed(lambda: np.stack([vorufi.Spectrum(p).channels for p in paths]))
        listed, stack = timed(lambda: vorufi.load(paths, ev_per_channel=10.0))
        walked, _ = timed(lambda: vorufi.load(archive, ev_per_channel=10.0))
        lazy_load, lazy = timed(lambda: vorufi.load(paths, ev_per_channel=10.0, lazy=True))
        lazy_sum, total = timed(lambda: lazy.sum().data.compute())
        assert np.array_equal(stack.data, floor) and np.array_equal(total, floor.sum(axis=0))
        output = os.path.join(work, "archive.hspy")
        command, _ = timed(lambda: subprocess.run(
            [sys.executable, "-m", "vorufi", "stack", archive, "-o", output,
             "--ev-per-channel", "10"], check=True, capture_output=True))
        size = os.path.getsize(output)

    print(f"{files} spectra of {CHANNELS} channels, one pass each:")
    print(f"  bare loop (Spectrum(path).channels): {bare:7.2f} s ({files / bare:6.0f} files/s)")
    print(f"  vorufi.load(list), eager:            {listed:7.2f} s ({listed / bare:.2f}x the loop)")
    print(f"  vorufi.load(directory), eager:       {walked:7.2f} s ({walked / bare:.2f}x the loop)")
    print(f"  vorufi.load(list, lazy=True):        {lazy_load:7.2f} s, then .sum() "
          f"{lazy_sum:.2f} s ({(lazy_load + lazy_sum) / listed:.2f}x the eager load)")
    print(f"  python3 -m vorufi stack to .hspy:    {command:7.2f} s ({files / command:6.0f} "
          f"files/s, {command / walked:.2f}x the load; {size / 1e6:.0f} MB)")


if __name__ == "__main__":
    main()
