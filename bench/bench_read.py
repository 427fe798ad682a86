"""Reading 1,000 spectra of 4,096 channels into numpy arrays through
vorufi.Spectrum, against the same reads through read_spc_data from C.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/bench_read.py build/release

Prints the best of several passes for each and their ratio (the aim: at
most 2). Not a test: the figure depends on the machine and its load."""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import vorufi

FILES, CHANNELS, REPEATS = 1000, 4096, 7


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    floor_program = os.path.join(build_dir, "python", "bench_read_spc")
    with tempfile.TemporaryDirectory() as work:
        rng = np.random.default_rng(1)
        paths = [os.path.join(work, f"s{i:04d}.spc") for i in range(FILES)]
        for path in paths:
            vorufi.Spectrum.create(path, rng.integers(0, 1 << 20, CHANNELS), label="bench")

        done = subprocess.run([floor_program, str(REPEATS), *paths], check=True,
                              capture_output=True, text=True)
        c_seconds, c_kept_seconds = (float(x) for x in done.stdout.split()[:2])

        best = best_identify = float("inf")
        for _ in range(REPEATS):
            start = time.perf_counter()
            arrays = [vorufi.Spectrum(path).channels for path in paths]
            best = min(best, time.perf_counter() - start)
            start = time.perf_counter()
            for path in paths:
                vorufi._inspector.whole(path, "spc")
            best_identify = min(best_identify, time.perf_counter() - start)
        assert all(a.shape == (CHANNELS,) and a.dtype == np.int32 for a in arrays)

    print(f"{FILES} spectra of {CHANNELS} channels, best of {REPEATS}:")
    print(f"  read_spc_data from C:   {c_seconds * 1e3:8.2f} ms ({c_seconds / FILES * 1e6:.1f} us a file)")
    print(f"  ... into kept arrays:   {c_kept_seconds * 1e3:8.2f} ms ({c_kept_seconds / FILES * 1e6:.1f} us a file)")
    print(f"  vorufi.Spectrum(path):  {best * 1e3:8.2f} ms ({best / FILES * 1e6:.1f} us a file)")
    print(f"  ... of which telling:   {best_identify * 1e3:8.2f} ms (the kind checked against "
          "size and version by the inspector)")
    print(f"  ratio: {best / c_seconds:.2f} (to the reads alone), "
          f"{best / c_kept_seconds:.2f} (to the reads into kept arrays)")


if __name__ == "__main__":
    main()
