#!/usr/bin/env python3
"""Parallel-search scaling over the bench positions.

For each thread count, searches every bench position to a fixed depth
through the UCI interface and reports total nodes, nodes per second and the
wall time to reach the depth, with speed-ups against the first count.

  bench/scaling.py [--engine build/kestrun] [--depth 14] [--threads 1,2,4,8]
                   [--split-depth N] [--hash 128] [--repeat 1]

With --repeat, the run of median time is shown for each count.
"""
import argparse
import re
import subprocess
import sys
import time

POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
]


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


def run(engine_path, threads, depth, split_depth, hash_mb):
    e = Engine(engine_path)
    e.send("uci")
    e.until("uciok")
    e.send(f"setoption name Threads value {threads}")
    e.send(f"setoption name Hash value {hash_mb}")
    if split_depth:
        e.send(f"setoption name Minimum Split Depth value {split_depth}")
    e.send("isready")
    e.until("readyok")
    nodes, seconds = 0, 0.0
    for fen in POSITIONS:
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
    ap.add_argument("--split-depth", type=int, default=0)
    ap.add_argument("--hash", type=int, default=128)
    ap.add_argument("--repeat", type=int, default=1)
    a = ap.parse_args()
    counts = [int(t) for t in a.threads.split(",")]
    print(f"depth {a.depth}, hash {a.hash} MB, minimum split depth "
          f"{a.split_depth or 'default'}, median of {a.repeat}")
    print(f"{'threads':>7} {'nodes':>11} {'nodes/s':>10} {'nps x':>6} {'seconds':>8} {'ttd x':>6}")
    base = None
    for t in counts:
        # The median run by time: threads make the tree differ from run to
        # run, and the fastest run is also the luckiest one.
        runs = sorted((run(a.engine, t, a.depth, a.split_depth, a.hash) for _ in range(a.repeat)),
                      key=lambda r: r[1])
        n, s = runs[len(runs) // 2]
        nps = n / s
        if base is None:
            base = (nps, s)
        print(f"{t:>7} {n:>11} {nps:>10.0f} {nps / base[0]:>6.2f} {s:>8.2f} {base[1] / s:>6.2f}",
              flush=True)


if __name__ == "__main__":
    main()
