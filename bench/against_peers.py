#!/usr/bin/env python3
"""Times duoscan against the nearest tools on workloads it makes itself.

    bench/against_peers.py [--binary PATH] [--rounds N] [--dir DIR] [--skip-large]

Without --binary it builds a Release duoscan in build-bench/ first. The workloads are made
in a temporary folder under --dir (default $TMPDIR or /tmp) and deleted at the end; the
reports go to files in /dev/shm (cmp -l must never write to /dev/null: it notices and stops
at the first difference). Standard input is /dev/zero unless a row says otherwise.

Each row runs duoscan and its peer alternately, --rounds times, the order swapped every
round, with the page cache warm. It prints both medians, the median of the pairwise ratios
duoscan / peer, the goal the ratio should meet where a row has one, and duoscan's peak resident
memory (/usr/bin/time -f %M, a separate run; the goal there is 4 MiB on every row; a remote
row's is measured through a plain sh as its --rsh, so that it is the larger of the two ends).

Rows of options this duoscan does not have (--map, --summary, --format=hex, --rsh) are left
out and named at the end. The remote rows (--rsh) need --remote: they make 2 GB files and a
1 TiB sparse pair with 10 GB of data.
"""

import argparse
import os
import random
import shlex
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
        # Standard error, where --summary and the notes go, is not kept.
        subprocess.run(argv, stdin=stdin, stdout=out, stderr=subprocess.DEVNULL)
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


def run_shell_to_file(command):
    """Runs a bash command line (process substitution) with its output in memory."""
    return run_to_file(["bash", "-c", command])


def run_to_null(argv):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(argv, stdout=null, check=True)
        return time.perf_counter() - start


def accepts(duoscan, *options):
    """Whether duoscan takes the options, on two small files that differ (status 0 or 1)."""
    with tempfile.TemporaryDirectory() as scratch:
        names = [os.path.join(scratch, n) for n in ("a", "b")]
        for name, data in zip(names, (b"abc", b"abd")):
            with open(name, "wb") as f:
                f.write(data)
        done = subprocess.run([duoscan, *options, *names], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return done.returncode in (0, 1)


# The goal of a row's ratio, by the start of its name and its peer; None: no goal.
GOALS = [
    ("10 MB differing in every byte, classic report to a file", "dd", 1.15),
    ("the same, into a pipe to cat", "cmp -l", 0.25),
    ("10 MB differing in every byte, to a file", "cmp -l", 0.40),
    ("10 MB differing in every byte, --format=plain to a file", "cmp -l", 0.15),
    ("10 MB differing in every byte, --format=json to a file", "cmp -l", 0.25),
    ("10 MB differing in every byte, --format=ranges to a file", "cmp -l", 0.01),
    ("the same", "cat", 0.8),
    ("--map, two equal", "--quiet", 1.1),
    ("--map, 10 MB", "cmp -l", 0.05),
    ("--summary --format=ranges, two equal", "--quiet", 1.1),
    ("--summary --format=ranges, 10 MB", "cmp -l", 0.05),
    ("--map --summary, two equal", "--quiet", 1.1),
    ("--map --summary, 10 MB", "cmp -l", 0.05),
    ("remote, two equal 2 GB", "cat", 1.2),
]


def goal_of(name, peer_name):
    for start, peer, goal in GOALS:
        if name == start or (name.startswith(start) and start != "the same"):
            if peer_name.startswith(peer):
                return goal
    return None


# The --rsh of a timed row -> the one its peak RSS is measured through.
RSH_FOR_RSS = {}


class CountingShell:
    """A remote shell for --rsh that runs the command here and counts the bytes that go
    through it each way, in a file per run."""

    SCRIPT = r"""#!/usr/bin/env python3
import os, subprocess, sys, threading
counts = os.environ["DUOSCAN_BENCH_TRAFFIC"]
host, command = sys.argv[1], sys.argv[2:]
child = subprocess.Popen(["sh", "-c", " ".join(command)], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE)
sent = [0, 0]
def pump(source, sink, index):
    while True:
        data = os.read(source.fileno(), 1 << 16)
        if not data:
            break
        sent[index] += len(data)
        sink.write(data)
        sink.flush()
    sink.close()
up = threading.Thread(target=pump, args=(sys.stdin.buffer, child.stdin, 0))
up.start()
pump(child.stdout, sys.stdout.buffer, 1)
up.join()
status = child.wait()
with open(counts, "a") as f:
    f.write("%d %d\n" % tuple(sent))
sys.exit(status)
"""

    # The same command through sh alone, for the peak RSS: /usr/bin/time tells the largest
    # process of the tree, which through the counting shell is Python's (about 14 MiB), not
    # either end of duoscan.
    PLAIN = """#!/bin/sh
shift
exec sh -c "$*"
"""

    def __init__(self, folder):
        self.path = os.path.join(folder, "counting-rsh")
        with open(self.path, "w") as f:
            f.write(self.SCRIPT)
        os.chmod(self.path, 0o755)
        self.plain = os.path.join(folder, "plain-rsh")
        with open(self.plain, "w") as f:
            f.write(self.PLAIN)
        os.chmod(self.plain, 0o755)
        RSH_FOR_RSS["--rsh=" + self.path] = "--rsh=" + self.plain
        self.counts = os.path.join(folder, "traffic")

    def traffic(self):
        """Bytes through the shell since the last call, both ways together."""
        if not os.path.exists(self.counts):
            return 0
        with open(self.counts) as f:
            total = sum(int(n) for line in f for n in line.split())
        os.unlink(self.counts)
        return total


def remote_rows(duoscan, parent, missing, made):
    """The rows of a remote file through a counting --rsh: two equal 2 GB files of random
    data against the slower end reading its file, and a 1 TiB sparse pair with 10 GB of data;
    the traffic is printed after each."""
    if not accepts(duoscan, "--rsh=true"):
        missing.append("--rsh")
        return []
    folder = tempfile.mkdtemp(prefix="duoscan-bench-remote.", dir=parent)
    made.append(folder)
    shell = CountingShell(folder)
    os.environ["DUOSCAN_BENCH_TRAFFIC"] = shell.counts
    rng = random.Random(11)
    big = (os.path.join(folder, "big1"), os.path.join(folder, "big2"))
    write_random(big[0], 2_000_000_000, rng)
    shutil.copyfile(big[0], big[1])
    sparse = (os.path.join(folder, "image1"), os.path.join(folder, "image2"))
    for name in sparse:
        with open(name, "wb") as f:
            f.truncate(TIB)
    block = rng.randbytes(16 * MIB)
    for k in range(640):  # 10 GB of data in 16 MiB extents, 1.6 GiB apart
        for name in sparse:
            with open(name, "r+b") as f:
                f.seek(k * 1717986918)
                f.write(block)

    def remote(pair, *switches):
        return [duoscan, "--rsh=" + shell.path, "--remote-duoscan=" + duoscan, pair[0],
                "localhost:" + pair[1],
                "/E:%d" % (os.path.getsize(pair[0]) + 1), *switches]

    def timed_with_traffic(argv):
        def run():
            elapsed = run_to_file(argv)
            print("  traffic %d bytes" % shell.traffic(), flush=True)
            return elapsed
        return run

    return [
        ("remote, two equal 2 GB files", "cat of the file (the slower end)",
         remote(big, "--quiet"), timed_with_traffic,
         lambda: run_to_null(["cat", big[1]])),
        ("remote, two equal 1 TiB sparse images, 10 GB of data", "the same pair here",
         remote(sparse, "--quiet"), timed_with_traffic,
         lambda: run_to_file([duoscan, *sparse, "/E:%d" % (TIB + 1), "--quiet"])),
    ]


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
    parser.add_argument("--remote", action="store_true",
                        help="also the remote rows (--rsh through a local counting shell): "
                             "about 4 GB of files and a 1 TiB sparse pair with 10 GB of data")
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
    made = []
    missing = []
    try:
        def ds(pair, *switches):
            return [duoscan, pair[0], pair[1]] + list(switches)

        def end_past(pair):
            return "/E:%d" % (os.path.getsize(pair[0]) + 1)

        def end_past(pair):
            return "/E:%d" % (os.path.getsize(pair[0]) + 1)

        # The classic report of the dense pair, kept in memory: dd copies it to a file in
        # 256 KiB writes, the floor that writing the report sets.
        report = "/dev/shm/duoscan-bench-report.%d" % os.getpid()
        with open("/dev/zero", "rb") as stdin, open(report, "wb") as out:
            subprocess.run(ds(work.dense, end_past(work.dense)), stdin=stdin, stdout=out)
        made.append(report)

        table = [
            ("10 MB differing in every byte, classic report to a file", "dd of that report",
             ds(work.dense, end_past(work.dense)), lambda a: lambda: run_to_file(a),
             lambda: run_to_file(["dd", "if=" + report, "bs=256K", "status=none"])),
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
        # The formats against cmp -l, both into a file.
        for fmt in ("plain", "ranges", "json"):
            table.append(("10 MB differing in every byte, --format=%s to a file" % fmt, "cmp -l",
                          ds(work.dense, end_past(work.dense), "--format=" + fmt),
                          lambda a: lambda: run_to_file(a),
                          lambda: run_to_file(["cmp", "-l", *work.dense])))
        # The views: they count differences without writing a line each.
        views = [("--map", ("--map",)), ("--summary", ("--summary", "--format=ranges")),
                 ("--map --summary", ("--map", "--summary")),
                 ("--map --format=json", ("--map", "--format=json"))]
        for view, switches in views:
            if not accepts(duoscan, *switches):
                missing.append(view)
                continue
            table.append(("%s, two equal 100 MB files" % " ".join(switches), "--quiet on the same",
                          ds(work.equal, end_past(work.equal), *switches),
                          lambda a: lambda: run_to_file(a),
                          lambda: run_to_file(ds(work.equal, end_past(work.equal), "--quiet"))))
            table.append(("%s, 10 MB differing in every byte" % " ".join(switches), "cmp -l",
                          ds(work.dense, end_past(work.dense), *switches),
                          lambda a: lambda: run_to_file(a),
                          lambda: run_to_file(["cmp", "-l", *work.dense])))
        if accepts(duoscan, "--format=hex"):
            table.append(("100 MB, 1500 scattered differences, --format=hex", "cmp -l",
                          ds(work.scattered, end_past(work.scattered), "--format=hex"),
                          lambda a: lambda: run_to_file(a),
                          lambda: run_to_file(["cmp", "-l", *work.scattered])))
        else:
            missing.append("--format=hex")
        # A stream: the second file through a pipe, as a process substitution gives it.
        for pair_name, pair in (("two equal 100 MB files", work.equal),
                                ("100 MB differing at offset 99999000", work.late)):
            quoted = [shlex.quote(name) for name in pair]
            table.append(("--quiet a <(cat b), %s" % pair_name, "cmp -s a <(cat b)",
                          "%s --quiet %s <(cat %s) /E:%d" % (
                              shlex.quote(duoscan), quoted[0], quoted[1],
                              os.path.getsize(pair[0]) + 1),
                          lambda a: lambda: run_shell_to_file(a),
                          lambda quoted=quoted: run_shell_to_file(
                              "cmp -s %s <(cat %s)" % (quoted[0], quoted[1]))))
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
        if args.remote:
            table += remote_rows(duoscan, args.dir, missing, made)
        for name, peer_name, argv, ours_of, peer in table:
            if args.only and args.only.lower() not in name.lower():
                continue
            print("%s ..." % name, flush=True)
            ours_times, peer_times = alternate(args.rounds, ours_of(argv), peer)
            ratios = [o / p for o, p in zip(ours_times, peer_times)]
            rss = peak_rss_kib(["bash", "-c", "exec " + argv] if isinstance(argv, str)
                               else [RSH_FOR_RSS.get(a, a) for a in argv])
            rows.append((name, peer_name, statistics.median(ours_times),
                         statistics.median(peer_times), statistics.median(ratios),
                         min(ratios), max(ratios), rss, goal_of(name, peer_name)))
    finally:
        work.remove()
        for name in made + [OUT]:
            if os.path.isdir(name):
                shutil.rmtree(name, ignore_errors=True)
            elif os.path.exists(name):
                os.unlink(name)

    print()
    print("%d rounds; times are medians in seconds; ratio = duoscan / peer, median of the "
          "pairwise ratios (lowest-highest)" % args.rounds)
    print("| workload | peer | duoscan s | peer s | ratio | range | goal | peak RSS KiB |")
    print("|---|---|---|---|---|---|---|---|")
    for name, peer_name, ours, peer, ratio, low, high, rss, goal in rows:
        verdict = "" if goal is None else ("<= %g %s" % (goal, "met" if ratio <= goal else "MISSED"))
        if rss > 4096:
            verdict += " (RSS over 4 MiB)"
        print("| %s | `%s` | %.4f | %.4f | %.3f | %.3f-%.3f | %s | %d |" %
              (name, peer_name, ours, peer, ratio, low, high, verdict, rss))
    for option in missing:
        print("not timed: this duoscan has no %s" % option)


if __name__ == "__main__":
    main()
