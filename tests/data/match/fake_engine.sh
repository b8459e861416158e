#!/bin/sh
# A UCI engine that fails the way its argument says, for the match driver's
# tests; "good" plays e2e4 to every "go".
mode=$1
while read -r line; do
  case "$line" in
    uci) echo "id name fake $mode"; echo uciok ;;
    isready) [ "$mode" = noready ] && [ -n "$placed" ] || echo readyok ;;
    position*) placed=1 ;;
    go*)
      echo "info depth 1 score cp 0 pv e2e4"
      case "$mode" in
        illegal) echo "bestmove e2e5" ;;
        unreadable) echo "bestmove (none)" ;;
        hang | stoppable) ;;
        chatty) while :; do echo "info string still thinking"; done ;;
        exit) exit 3 ;;
        crash) kill -SEGV $$ ;;
        slow) sleep 0.3; echo "bestmove e2e4" ;;
        *) echo "bestmove e2e4" ;;
      esac ;;
    stop) [ "$mode" = stoppable ] && echo "bestmove e2e4" ;;
    quit) exit 0 ;;
  esac
done
