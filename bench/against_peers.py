#!/usr/bin/env python3
"""Times duoscan against the nearest tools on workloads it makes itself.

    bench/against_peers.py [--binary PATH] [--rounds N] [--dir DIR] [--skip-large]

Without --binary it builds a Release duoscan in build-bench/ first. The workloads are made
in a temporary folder under --dir (default $TMPDIR or /tmp) and deleted at the end; the
reports go to files in /dev/shm (cmp -l must never write to /dev/null: it notices and stops
at the first difference). Standard input is /dev/zero unless a row says otherwise.

Each row runs duoscan and its peer alternately, --rounds times, the order swapped every
round, with the page cache warm. It prints both medians, the median of the pairwise ratios
duoscan / peer and duoscan's peak resident memory (/usr/bin/time -f %M, a separate run).
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
GIB = 1 << 30
TIB = 1 << 40
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_release():
    build = os.path.join(REPO, "build-bench")
    subprocess.run(["cmake", "-S", REPO, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                    "-DDUOSCAN_BUILD_TESTS=OFF", "-DDUOSCAN_BUILD_BENCH=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j8", "--target", "duoscan"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "duoscan")


def write_random(path, size, rng):
    with open(path, "wb") as out:
        left = size
        while left > 0:
            n = min(left, 16 * MIB)
            out.write(rng.randbytes(n))
            left -= n


def flip(path, offsets):
    """Changes the byte at each offset to another value."""
    with open(path, "r+b") as f:
        for offset in offsets:
            f.seek(offset)
            byte = f.read(1)[0]
            f.seek(offset)
            f.write(bytes([byte ^ 0x5A]))


def make_sparse(path, size, extents):
    with open(path, "wb") as f:
        f.truncate(size)
        for offset, data in extents:
            f.seek(offset)
            f.write(data)


class Workloads:
    def __init__(self, parent, with_large):
        self.dir = tempfile.mkdtemp(prefix="duoscan-bench.", dir=parent)
        rng = random.Random(7)
        j = lambda name: os.path.join(self.dir, name)
        self.equal = (j("equal1"), j("equal2"))
        write_random(self.equal[0], 100_000_000, rng)
        shutil.copyfile(self.equal[0], self.equal[1])
        self.late = (self.equal[0], j("late2"))
        shutil.copyfile(self.equal[0], self.late[1])
        flip(self.late[1], [99_999_000])
        self.scattered = (self.equal[0], j("scattered2"))
        shutil.copyfile(self.equal[0], self.scattered[1])
        flip(self.scattered[1], sorted(rng.sample(range(100_000_000), 1500)))
        self.dense = (j("dense1"), j("dense2"))
        write_random(self.dense[0], 10_000_000, rng)
        with open(self.dense[0], "rb") as f:
            data = f.read()
        with open(self.dense[1], "wb") as f:
            f.write(bytes((b + 1) & 0xFF for b in data))
        # Ten 1 MiB data extents at the same places in both files, a few bytes apart.
        extents = []
        for k in range(10):
            offset = k * 800 * MIB + 3 * MIB
            data = bytearray(rng.randbytes(MIB))
            extents.append((offset, bytes(data)))
        changed = []
        for offset, data in extents:
            data = bytearray(data)
            for at in (17, 40000, MIB - 3):
                data[at] ^= 0x5A
            changed.append((offset, bytes(data)))
        self.sparse_8g = (j("sparse8g1"), j("sparse8g2"))
        make_sparse(self.sparse_8g[0], 8 * GIB, extents)
        make_sparse(self.sparse_8g[1], 8 * GIB, changed)
        self.sparse_8g_equal = (self.sparse_8g[0], j("sparse8g1b"))
        make_sparse(self.sparse_8g_equal[1], 8 * GIB, extents)
        self.sparse_1t = None
        if with_large:
            self.sparse_1t = (j("sparse1t1"), j("sparse1t2"))
            make_sparse(self.sparse_1t[0], TIB, extents)
            make_sparse(self.sparse_1t[1], TIB, changed)
        for pair in (self.equal, self.late, self.scattered, self.dense):
            for name in pair:
                with open(name, "rb") as f:
                    while f.read(16 * MIB):
                        pass

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


OUT = "/dev/shm/duoscan-bench-out.%d" % os.getpid()


def run_to_file(argv, stdin_path="/dev/zero"):
    """Runs argv with its output in a file in memory; returns the wall time."""
    if os.path.exists(OUT):
        os.unlink(OUT)  # truncating a large earlier report would be timed too
    with open(stdin_path, "rb") as stdin, open(OUT, "wb") as out:
        start = time.perf_counter()
        subprocess.run(argv, stdin=stdin, stdout=out)
        return time.perf_counter() - start


def run_to_pipe(argv):
    """Runs argv into a pipe read by cat >/dev/null; returns the time until both end."""
    with open("/dev/zero", "rb") as stdin, open(os.devnull, "wb") as null:
        start = time.perf_counter()
        producer = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.PIPE)
        consumer = subprocess.Popen(["cat"], stdin=producer.stdout, stdout=null)
        producer.stdout.close()
        producer.wait()
        consumer.wait()
        return time.perf_counter() - start


def run_on_pty(argv):
    """Runs argv with standard input a pseudo-terminal on which nothing is typed."""
    if os.path.exists(OUT):
        os.unlink(OUT)
    master, slave = os.openpty()
    try:
        with open(OUT, "wb") as out:
            start = time.perf_counter()
            subprocess.run(argv, stdin=slave, stdout=out)
            return time.perf_counter() - start
    finally:
        os.close(slave)
        os.close(master)


def run_with_error_on_pty(argv):
    """Runs argv with its output in a file and standard error a pseudo-terminal, where a
    run longer than a second shows its status line."""
    if os.path.exists(OUT):
        os.unlink(OUT)
    master, slave = os.openpty()
    try:
        with open("/dev/zero", "rb") as stdin, open(OUT, "wb") as out:
            start = time.perf_counter()
            subprocess.run(argv, stdin=stdin, stdout=out, stderr=slave)
            return time.perf_counter() - start
    finally:
        os.close(slave)
        os.close(master)


def run_to_null(argv):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(argv, stdout=null, check=True)
        return time.perf_counter() - start


def peak_rss_kib(argv, stdin_path="/dev/zero"):
    with open(stdin_path, "rb") as stdin, open(OUT, "wb") as out:
        done = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdin=stdin, stdout=out,
                              stderr=subprocess.PIPE, text=True)
    return int(done.stderr.strip().splitlines()[-1])


def alternate(rounds, ours, peer):
    """Runs both callables alternately; returns their times."""
    ours_times, peer_times = [], []
    for r in range(rounds):
        if r % 2 == 0:
            ours_times.append(ours())
            peer_times.append(peer())
        else:
            peer_times.append(peer())
            ours_times.append(ours())
    return ours_times, peer_times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", help="the duoscan to time (default: build Release)")
    parser.add_argument("--rounds", type=int, default=7,
                        help="runs of each program per row, alternating (default: 7)")
    parser.add_argument("--dir", default=os.environ.get("TMPDIR", "/tmp"),
                        help="where the workloads are made (default: $TMPDIR or /tmp); "
                             "about 350 MB of data and, without --skip-large, sparse files")
    parser.add_argument("--skip-large", action="store_true",
                        help="leave out the rows with 8 GiB and 1 TiB sparse files")
    parser.add_argument("--only", help="run only the rows whose name, as this script prints "
                                       "it, holds this text (any case); the workloads are "
                                       "made all the same")
    args = parser.parse_args()

    duoscan = os.path.abspath(args.binary) if args.binary else build_release()
    for tool in ("cmp", "cat", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit("%s is not installed" % tool)

    print("making workloads under %s ..." % args.dir, flush=True)
    work = Workloads(args.dir, not args.skip_large)
    rows = []
    try:
        def ds(pair, *switches):
            return [duoscan, pair[0], pair[1]] + list(switches)

        def end_past(pair):
            return "/E:%d" % (os.path.getsize(pair[0]) + 1)

        table = [
            ("two equal 100 MB files", "cmp",
             ds(work.equal, end_past(work.equal)), lambda a: lambda: run_to_file(a),
             lambda: run_to_file(["cmp", *work.equal])),
            ("the same", "cat a b >/dev/null",
             ds(work.equal, end_past(work.equal)), lambda a: lambda: run_to_file(a),
             lambda: run_to_null(["cat", *work.equal])),
            ("100 MB, 1500 scattered differences", "cmp -l",
             ds(work.scattered, end_past(work.scattered)), lambda a: lambda: run_to_file(a),
             lambda: run_to_file(["cmp", "-l", *work.scattered])),
            ("10 MB differing in every byte, to a file", "cmp -l",
             ds(work.dense, end_past(work.dense)), lambda a: lambda: run_to_file(a),
             lambda: run_to_file(["cmp", "-l", *work.dense])),
            ("the same, into a pipe to cat", "cmp -l into the same",
             ds(work.dense, end_past(work.dense)), lambda a: lambda: run_to_pipe(a),
             lambda: run_to_pipe(["cmp", "-l", *work.dense])),
            ("the same, standard input a pty", "duoscan </dev/zero",
             ds(work.dense, end_past(work.dense)), lambda a: lambda: run_on_pty(a),
             lambda: run_to_file(ds(work.dense, end_past(work.dense)))),
            # Does it differ: the answer in the exit status, nothing written.
            ("--quiet, two equal 100 MB files", "cmp -s",
             ds(work.equal, end_past(work.equal), "--quiet"), lambda a: lambda: run_to_file(a),
             lambda: run_to_file(["cmp", "-s", *work.equal])),
            ("--quiet, 10 MB differing from offset 0", "cmp -s",
             ds(work.dense, end_past(work.dense), "--quiet"), lambda a: lambda: run_to_file(a),
             lambda: run_to_file(["cmp", "-s", *work.dense])),
            ("--quiet, 100 MB differing at offset 99999000", "cmp -s",
             ds(work.late, end_past(work.late), "--quiet"), lambda a: lambda: run_to_file(a),
             lambda: run_to_file(["cmp", "-s", *work.late])),
        ]
        # The formats for scripts against the classic report, both into a pipe.
        for fmt in ("plain", "ranges", "json"):
            for pair_name, pair in (("10 MB differing in every byte", work.dense),
                                    ("100 MB, 1500 scattered differences", work.scattered)):
                table.append(("%s, --format=%s into a pipe" % (pair_name, fmt),
                              "the classic report into the same",
                              ds(pair, end_past(pair), "--format=" + fmt),
                              lambda a: lambda: run_to_pipe(a),
                              lambda pair=pair: run_to_pipe(ds(pair, end_past(pair)))))
        # The status line: standard error a terminal, against the same run without it.
        for pair_name, pair in (("10 MB differing in every byte", work.dense),
                                ("two equal 100 MB files", work.equal)):
            table.append(("%s, standard error a pty (status line)" % pair_name,
                          "the same with --no-progress",
                          ds(pair, end_past(pair)),
                          lambda a: lambda: run_with_error_on_pty(a),
                          lambda pair=pair: run_with_error_on_pty(
                              ds(pair, end_past(pair), "--no-progress"))))
        if not args.skip_large:
            table.append(("8 GiB sparse pair, ten 1 MiB extents", "cmp -l",
                          ds(work.sparse_8g, end_past(work.sparse_8g)),
                          lambda a: lambda: run_to_file(a),
                          lambda: run_to_file(["cmp", "-l", *work.sparse_8g])))
            table.append(("--quiet, 8 GiB sparse pair, the same ten 1 MiB extents", "cmp -s",
                          ds(work.sparse_8g_equal, end_past(work.sparse_8g_equal), "--quiet"),
                          lambda a: lambda: run_to_file(a),
                          lambda: run_to_file(["cmp", "-s", *work.sparse_8g_equal])))
            table.append(("--quiet, 8 GiB sparse pair, differing in its first extent", "cmp -s",
                          ds(work.sparse_8g, end_past(work.sparse_8g), "--quiet"),
                          lambda a: lambda: run_to_file(a),
                          lambda: run_to_file(["cmp", "-s", *work.sparse_8g])))
            table.append(("the same extents, 1 TiB sparse pair", "the 8 GiB pair by duoscan",
                          ds(work.sparse_1t, end_past(work.sparse_1t)),
                          lambda a: lambda: run_to_file(a),
                          lambda: run_to_file(ds(work.sparse_8g, end_past(work.sparse_8g)))))
        for name, peer_name, argv, ours_of, peer in table:
            if args.only and args.only.lower() not in name.lower():
                continue
            print("%s ..." % name, flush=True)
            ours_times, peer_times = alternate(args.rounds, ours_of(argv), peer)
            ratios = [o / p for o, p in zip(ours_times, peer_times)]
            rss = peak_rss_kib(argv)
            rows.append((name, peer_name, statistics.median(ours_times),
                         statistics.median(peer_times), statistics.median(ratios),
                         min(ratios), max(ratios), rss))
    finally:
        work.remove()
        if os.path.exists(OUT):
            os.unlink(OUT)

    print()
    print("%d rounds; times are medians in seconds; ratio = duoscan / peer, median of the "
          "pairwise ratios (lowest-highest)" % args.rounds)
    print("| workload | peer | duoscan s | peer s | ratio | range | peak RSS KiB |")
    print("|---|---|---|---|---|---|---|")
    for name, peer_name, ours, peer, ratio, low, high, rss in rows:
        print("| %s | `%s` | %.4f | %.4f | %.3f | %.3f-%.3f | %d |" %
              (name, peer_name, ours, peer, ratio, low, high, rss))


if __name__ == "__main__":
    main()
