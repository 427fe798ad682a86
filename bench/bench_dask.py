"""vorufi.dask on local clusters of 1, 2, 4 and 8 worker processes: files
per second of read_stack(...).sum() and of upgrade, and how busy the
workers' CPUs were (near 1.0 a worker: the CPU is the limit; well below:
the disk or the file system is).

    PYTHONPATH=build/release/python /usr/bin/python3 bench/bench_dask.py [COUNT] [--workers 1 2 4 8]
        [--dir DIR] [--scale]

COUNT spectra (10,000 unless given) are made under DIR (a temporary
directory unless given), 1,000 a directory. --scale also times COUNT / 10
spectra at the largest worker count and prints the time ratio.
"""

import argparse
import os
import resource
import struct
import sys
import tempfile
import time

import numpy as np

import vorufi
import vorufi.dask as vd

OLD_VERSION = struct.pack("<f", 0.5)


def make(root, count):
    files = []
    os.makedirs(root)
    first = os.path.join(root, "first.spc")
    vorufi.Spectrum.create(first, np.arange(1024) % 97, label="bench")
    image = open(first, "rb").read()
    os.remove(first)
    for i in range(count):
        directory = os.path.join(root, f"d{i // 1000}")
        if i % 1000 == 0:
            os.makedirs(directory, exist_ok=True)
        path = os.path.join(directory, f"s{i}.spc")
        with open(path, "wb") as f:
            f.write(image)
        files.append(path)
    return vorufi._load.natural_order(files)


def make_old(files):
    for path in files:
        with open(path, "r+b") as f:
            f.write(OLD_VERSION)


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def timed(client, work):
    before = sum(client.run(cpu_seconds).values())
    start = time.perf_counter()
    work()
    wall = time.perf_counter() - start
    busy = sum(client.run(cpu_seconds).values()) - before
    return wall, busy


def run(files, workers, root):
    from distributed import Client, LocalCluster
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        stack = vd.read_stack(files)
        timed(client, lambda: stack.sum().compute())  # the workers import and warm up
        read_wall, read_cpu = timed(client, lambda: stack.sum().compute())
        make_old(files)
        results = {}

        def upgrade():
            results["summary"] = vd.upgrade(root, frame=False)[1]
        up_wall, up_cpu = timed(client, upgrade)
        assert results["summary"]["counts"]["upgraded"] == len(files), results["summary"]
    return read_wall, read_cpu, up_wall, up_cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("count", type=int, nargs="?", default=10_000)
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--dir")
    parser.add_argument("--scale", action="store_true")
    options = parser.parse_args()
    print(f"nproc {os.cpu_count()}, {options.count} spectra", file=sys.stderr)
    with tempfile.TemporaryDirectory(dir=options.dir) as scratch:
        root = os.path.join(scratch, "many")
        files = make(root, options.count)
        print(f"{'workers':>7} {'read files/s':>12} {'cpu/worker':>10} "
              f"{'upgrade files/s':>15} {'cpu/worker':>10}")
        first = None
        for workers in options.workers:
            read_wall, read_cpu, up_wall, up_cpu = run(files, workers, root)
            first = first or read_wall
            print(f"{workers:>7} {len(files) / read_wall:>12.0f} "
                  f"{read_cpu / read_wall / workers:>10.2f} {len(files) / up_wall:>15.0f} "
                  f"{up_cpu / up_wall / workers:>10.2f}   (read {first / read_wall:.1f}x of "
                  f"{options.workers[0]} worker{'s' if options.workers[0] > 1 else ''})")
        if options.scale:
            workers = options.workers[-1]
            small_root = os.path.join(scratch, "tenth")
            small = make(small_root, options.count // 10)
            small_read, _, small_up, _ = run(small, workers, small_root)
            print(f"{options.count} vs {options.count // 10} spectra at {workers} workers: "
                  f"read {read_wall / small_read:.1f}x, upgrade {up_wall / small_up:.1f}x "
                  "the time")


if __name__ == "__main__":
    main()
