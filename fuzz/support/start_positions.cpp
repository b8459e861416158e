#include "support/start_positions.h"

#include "shell/engine.h"

const FuzzStart FuzzStarts[] = {
    {StartFEN, false},
    // Castling both ways, pins, en passant after a double step.
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},
    // The opening of the real game that froze in its long endgame.
    {"r1bqk1nr/ppp2ppp/2n1p3/3p4/1b1PP3/2N5/PPP1NPPP/R1BQKB1R w KQkq - 4 5", false},
    // Endgames that are shuffled for a long time, some near the fifty moves.
    {"8/1p6/p1p1bk1p/P1Ppn1pP/1P1B1pP1/2PB1P2/4K3/8 b - - 85 84", false},
    {"8/8/3k4/3p4/3P4/3K4/8/4R3 w - - 90 140", false},
    {"6r1/8/8/3k4/8/8/1Q6/K7 b - - 40 80", false},
    {"4k3/8/8/8/8/8/8/R3K2R w KQ - 97 200", false},
    {"8/5pk1/6p1/8/3N4/6P1/5PK1/8 w - - 0 50", false},
    // Promotions on both sides.
    {"8/P1k5/8/8/8/8/5Kp1/8 w - - 0 60", false},
    {"1r2k3/2P5/8/8/8/8/6p1/4K1R1 b - - 0 40", false},
    // Chess960: castling rights by file letter, king and rooks off their
    // usual squares, castling through the rook's square.
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", true},
    {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", true},
    {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1", true},
    {"1r2k2r/8/8/8/8/8/8/1R2K2R w BHbh - 30 60", true},
};

const int FuzzStartCount = static_cast<int>(sizeof(FuzzStarts) / sizeof(FuzzStarts[0]));

const FuzzStart& fuzzStart(unsigned char choice) { return FuzzStarts[choice % FuzzStartCount]; }

std::string positionWords(const FuzzStart& start) {
  if (start.fen == std::string(StartFEN)) return "startpos";
  return std::string("fen ") + start.fen;
}
