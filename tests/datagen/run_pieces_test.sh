#!/usr/bin/env bash
# datagen/run-pieces with tiny games in a folder of its own: pieces and
# manifest lines for the seeds, nothing played again on a second run, a
# missing piece made again, and STOP heeded.
# Usage: run_pieces_test.sh BUILD_DIR
set -euo pipefail
build=$1
script="$(cd "$(dirname "$0")/../.." && pwd)/datagen/run-pieces"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
run() {
  "$script" --allow-dirty --build "$build" --data "$data" --name t --games 2 --concurrency 2 "$@" \
    -- --nodes 200 --max-plies 40 --chess960-share 0.5
}

run --seeds 3-4 >/dev/null
for seed in 3 4; do
  [ -s "$data/t-s$seed.bin" ] || fail "no piece for seed $seed"
  [ $(($(stat -c %s "$data/t-s$seed.bin") % 32)) = 0 ] || fail "a partial record in seed $seed's piece"
done
[ "$(wc -l <"$data/MANIFEST")" = 2 ] || fail "not two manifest lines"
grep -q "^t-s3.bin commit=.* seed=3 games=2 concurrency=2 args='--nodes 200 --max-plies 40 --chess960-share 0.5' records=[1-9][0-9]* seconds=" \
  "$data/MANIFEST" || fail "manifest line: $(head -1 "$data/MANIFEST")"
ls -d "$data"/bin-*/ >/dev/null || fail "no copy of the binaries"
[ -x "$(ls -d "$data"/bin-*/ | head -1)/kestrun" ] || fail "no engine in the copy"
[ -z "$(ls "$data"/*.part 2>/dev/null)" ] || fail "a .part left behind"

# Nothing is missing: nothing is played.
before=$(md5sum "$data"/t-s*.bin)
run --seeds 3-4 >/dev/null
[ "$(wc -l <"$data/MANIFEST")" = 2 ] || fail "a second run played again"
[ "$(md5sum "$data"/t-s*.bin)" = "$before" ] || fail "a second run changed a piece"

# A piece removed is made again, with the same records (one seed, the same
# games; two at a time they may end in another order), and only that one.
records() { od -An -v -tx1 -w32 "$1" | sort | md5sum; }
saved=$(records "$data/t-s4.bin")
rm "$data/t-s4.bin"
run --seeds 3-5 >/dev/null
[ "$(records "$data/t-s4.bin")" = "$saved" ] || fail "seed 4's piece differs when made again"
[ "$(wc -l <"$data/MANIFEST")" = 4 ] || fail "not seeds 4 and 5 alone played"

touch "$data/STOP"
run --seeds 6 >/dev/null
[ ! -e "$data/t-s6.bin" ] || fail "STOP not heeded"

# A bad command line plays nothing.
if "$script" --data "$data" --seeds 1 2>/dev/null; then fail "no --name accepted"; fi
echo "run-pieces: all checks passed"
