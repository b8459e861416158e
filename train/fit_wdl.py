#!/usr/bin/env python3
"""Fits the win/draw/loss model UCI_ShowWDL shows (src/search/wdl.h).

Reads 32-byte training records (datagen/record_layout.h), best made from
games under a clock with `kestrun_datagen --out F --from-pgn GAMES.pgn`,
whose scores are the printed centipawns; self-play records from the
generator hold the engine's own units instead (--internal). Fits the two
cubics by full-batch Adam on the log-loss of the game results and prints
them as wdl.h declares them, beside the loss of the model wdl.h has now.

  train/fit_wdl.py [--internal] [--sample N] [--seed S] RECORDS...

Needs numpy (Debian: python3-numpy).
"""
import argparse
import os
import re
import sys

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WDL_H = os.path.join(ROOT, "src", "search", "wdl.h")
TYPES_H = os.path.join(ROOT, "src", "board", "types.h")
MAX_CP = 3000     # beyond this a score says little the mate rules do not
PIECE_MATERIAL = [1, 3, 3, 5, 9, 0]  # pawn .. king, as wdlMaterial counts


def read_records(paths, sample, rng):
    parts = []
    for path in paths:
        raw = np.fromfile(path, dtype=np.uint8)
        if raw.size % 32:
            sys.exit(f"fit_wdl: {path}: not whole 32-byte records")
        parts.append(raw.reshape(-1, 32))
    records = np.concatenate(parts)
    if sample and sample < len(records):
        records = records[rng.choice(len(records), sample, replace=False)]
    return records


def pawn_units():
    """PieceValueMg[Pawn]: "score cp" is the engine's value * 100 / this."""
    m = re.search(r"PieceValueMg\[8\] = \{0, (\d+),", open(TYPES_H).read())
    return int(m.group(1))


def cubic(c, x):
    return c[0] + x * (c[1] + x * (c[2] + x * c[3]))


def decode(records, internal):
    score = records[:, 24:26].copy().view(np.int16)[:, 0].astype(np.float64)
    cp = np.trunc(score * 100 / pawn_units()) if internal else score
    white_result = records[:, 26].astype(np.float64) / 2
    occupied = records[:, 0:8].copy().view(np.uint64)[:, 0]
    pieces = np.array([bin(int(o)).count("1") for o in occupied])
    material = np.zeros(len(records))
    for i in range(32):
        code = (records[:, 8 + i // 2] >> ((i & 1) * 4)) & 15
        material += np.where(i < pieces, np.take(PIECE_MATERIAL, code % 6), 0)
    keep = np.abs(cp) <= MAX_CP
    return cp[keep], white_result[keep], material[keep]


def shipped_model():
    text = open(WDL_H).read()
    consts = {}
    for name in ("WdlMidpoint", "WdlWidth"):
        m = re.search(name + r"\[4\] = \{([^}]*)\}", text)
        consts[name] = [float(v) for v in m.group(1).split(",")]
    ints = dict(re.findall(r"(WdlMaterial\w+) = (\d+)", text))
    return (np.array(consts["WdlMidpoint"] + consts["WdlWidth"]),
            int(ints["WdlMaterialMin"]), int(ints["WdlMaterialMax"]),
            int(ints["WdlMaterialMid"]), int(ints["WdlMaterialScale"]))


def log_loss(p, cp, x, result):
    a, b = cubic(p[:4], x), cubic(p[4:], x)
    win = 1 / (1 + np.exp(-(cp - a) / b))
    loss = 1 / (1 + np.exp(-(-cp - a) / b))
    chance = np.where(result == 1, win, np.where(result == 0, loss, 1 - win - loss))
    return -np.mean(np.log(np.clip(chance, 1e-9, 1)))


def fit(p, cp, x, result, steps=2000, rate=1.0):
    m = np.zeros_like(p)
    v = np.zeros_like(p)
    h = 1e-3
    for t in range(1, steps + 1):
        g = np.array([(log_loss(p + h * e, cp, x, result) - log_loss(p - h * e, cp, x, result)) / (2 * h)
                      for e in np.eye(len(p))])
        m = 0.9 * m + 0.1 * g
        v = 0.999 * v + 0.001 * g * g
        p = p - rate * (m / (1 - 0.9 ** t)) / (np.sqrt(v / (1 - 0.999 ** t)) + 1e-12)
    return p


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--internal", action="store_true", help="scores in the engine's units, not cp")
    ap.add_argument("--sample", type=int, default=0, help="fit on N records drawn at random")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("records", nargs="+")
    args = ap.parse_args()

    rng = np.random.default_rng(args.seed)
    cp, result, material = decode(read_records(args.records, args.sample, rng), args.internal)
    old, lo, hi, mid, scale = shipped_model()
    x = (np.clip(material, lo, hi) - mid) / scale
    new = fit(old.copy(), cp, x, result)
    # A positive midpoint everywhere keeps a win's and a loss's chances within 1.
    xs = (np.arange(lo, hi + 1) - mid) / scale
    if np.any(cubic(new[:4], xs) <= 0):
        sys.exit("fit_wdl: the fitted midpoint is not positive over the material range")
    print(f"{len(cp)} positions; log-loss {log_loss(old, cp, x, result):.4f} with wdl.h's model, "
          f"{log_loss(new, cp, x, result):.4f} fitted")
    fmt = lambda c: ", ".join(f"{v:.3f}" for v in c)
    print(f"inline constexpr double WdlMidpoint[4] = {{{fmt(new[:4])}}};")
    print(f"inline constexpr double WdlWidth[4] = {{{fmt(new[4:])}}};")
    for m in range(lo, hi + 1, 10):
        xm = (m - mid) / scale
        print(f"material {m}: midpoint {cubic(new[:4], xm):.0f} cp, width {cubic(new[4:], xm):.0f} cp")


if __name__ == "__main__":
    main()
