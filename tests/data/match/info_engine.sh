#!/bin/sh
# A UCI engine whose info lines before "bestmove" are those its argument
# names, for the reading of search scores.
mode=$1
while read -r line; do
  case "$line" in
    uci) echo "id name info $mode"; echo uciok ;;
    isready) echo readyok ;;
    go*)
      case "$mode" in
        exact)
          echo "info depth 1 seldepth 1 score cp 12 nodes 20 pv e2e4"
          echo "info depth 2 seldepth 3 multipv 1 score cp -7 nodes 150 nps 1000 pv e2e4 e7e5" ;;
        bound)
          echo "info depth 3 score cp 40 nodes 300 pv e2e4"
          echo "info depth 4 score cp 90 lowerbound nodes 900 pv d2d4" ;;
        onlybound)
          echo "info depth 4 score cp -25 upperbound nodes 900 pv d2d4" ;;
        multipv)
          echo "info depth 5 multipv 1 score cp 30 nodes 1000 pv e2e4"
          echo "info depth 5 multipv 2 score cp -300 nodes 1000 pv a2a3" ;;
        mate)
          echo "info depth 6 score mate -3 nodes 5000 pv e2e4"
          echo "info string score cp 999 is not a score" ;;
        none)
          echo "info string nothing to say" ;;
      esac
      echo "bestmove e2e4" ;;
    quit) exit 0 ;;
  esac
done
