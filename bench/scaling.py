#!/usr/bin/env python3
"""Parallel-search scaling over the bench positions.

For each thread count, searches every bench position to a fixed depth
through the UCI interface and reports total nodes, nodes per second and the
wall time to reach the depth, with speed-ups against the first count.

  bench/scaling.py [--engine build/kestrun] [--depth 14] [--threads 1,2,4,8]
                   [--hash 128] [--repeat 1]

With --repeat, the run of median time is shown for each count.
"""
import argparse
import os
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def bench_positions():
    """The engine's own bench positions, read from its source."""
    with open(os.path.join(ROOT, "src", "shell", "bench.cpp")) as f:
        text = f.read()
    table = text[text.index("BenchPositions[]"):]
    table = table[:table.index("};")]
    return re.findall(r'"([^"]+)"', table)


class Engine:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                sys.exit("engine ended unexpectedly")
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines

    def close(self):
        self.send("quit")
        self.p.wait()


def run(engine_path, threads, depth, hash_mb):
    e = Engine(engine_path)
    e.send("uci")
    e.until("uciok")
    e.send(f"setoption name Threads value {threads}")
    e.send(f"setoption name Hash value {hash_mb}")
    e.send("isready")
    e.until("readyok")
    nodes, seconds = 0, 0.0
    for fen in bench_positions():
        e.send("ucinewgame")
        e.send("position fen " + fen)
        e.send("isready")
        e.until("readyok")
        start = time.monotonic()
        e.send(f"go depth {depth}")
        lines = e.until("bestmove")
        seconds += time.monotonic() - start
        counts = [int(m.group(1)) for l in lines for m in [re.search(r" nodes (\d+)", l)] if m]
        nodes += counts[-1] if counts else 0
    e.close()
    return nodes, seconds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--engine", default="build/kestrun")
    ap.add_argument("--depth", type=int, default=14)
    ap.add_argument("--threads", default="1,2,4,8")
    ap.add_argument("--hash", type=int, default=128)
    ap.add_argument("--repeat", type=int, default=1)
    a = ap.parse_args()
    counts = [int(t) for t in a.threads.split(",")]
    print(f"depth {a.depth}, hash {a.hash} MB, median of {a.repeat}")
    print(f"{'threads':>7} {'nodes':>11} {'nodes/s':>10} {'nps x':>6} {'seconds':>8} {'ttd x':>6}")
    base = None
    for t in counts:
        # The median run by time: threads make the tree differ from run to
        # run, and the fastest run is also the luckiest one.
        runs = sorted((run(a.engine, t, a.depth, a.hash) for _ in range(a.repeat)),
                      key=lambda r: r[1])
        n, s = runs[len(runs) // 2]
        nps = n / s
        if base is None:
            base = (nps, s)
        print(f"{t:>7} {n:>11} {nps:>10.0f} {nps / base[0]:>6.2f} {s:>8.2f} {base[1] / s:>6.2f}",
              flush=True)


if __name__ == "__main__":
    main()
