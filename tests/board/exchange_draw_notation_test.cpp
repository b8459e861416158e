// Static exchange, draw rules, mate detection and move notation.
#include <gtest/gtest.h>

#include "board/notation.h"
#include "movegen/movegen.h"
#include "test_tables.h"

// Each expected value is the balance of captures on the target square, with a pawn at 198, a
// knight at 817, a rook at 1270 and a queen at 2521. In the first case the pawn wins the knight
// and is retaken, 817 - 198 = 619; in the second the queen is lost for a pawn, 198 - 2521 = -2323.
TEST(Exchange, SeeAndSeeSign) {
  initBoardTables();
  struct Case {
    const char* fen;
    Move move;
    Value see;
  } cases[] = {
      {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", makeMove(E4, D5), 817 - 198},
      {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", makeMove(D2, D5), 198 - 2521},
      // The rook behind the capturing rook joins the exchange.
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", makeMove(D2, D5), 198},
      {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", makeMove(D2, D5), 198 - 1270},
      {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", makeMove(D1, D5), 198},
      // The king may not recapture into a defended square.
      {"8/8/8/3pk3/8/8/3R4/3RK3 w - - 0 1", makeMove(D2, D5), 198},
      {"8/8/4k3/3p4/2P5/8/3R4/4K3 w - - 0 1", makeMove(C4, D5), 198},
  };
  // With two rooks on each side, the rook that takes on d5 falls for a pawn, 198 - 1270 = -1072,
  // and the rook trade that may follow gains White nothing.
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    EXPECT_EQ(pos.see(c.move), c.see) << c.fen;
  }
  Position pos;
  ASSERT_TRUE(pos.setFromFen("4k3/8/2p5/3n4/8/5B2/8/4K3 w - - 0 1", false));
  // The sign is not that of the full sum: after c6xd5 White has won 817 and lost 836, which makes
  // -19, yet seeSign answers 1.
  EXPECT_EQ(pos.seeSign(makeMove(F3, D5)), 1);  // bishop takes knight: no walk needed
  EXPECT_LT(pos.see(makeMove(F3, D5)), 836);
}

TEST(Draws, MaterialFiftyMovesAndRepetition) {
  initBoardTables();
  Position pos;
  // Bare kings, or a single bishop beside them, cannot mate, so the material alone makes the draw.
  for (const char* fen : {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/3BK3 w - - 0 1"}) {
    ASSERT_TRUE(pos.setFromFen(fen, false));
    EXPECT_TRUE(pos.isDraw()) << fen;
  }
  // Two knights can still give mate if the defender errs, so this material is not a draw by
  // itself.
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", false));
  EXPECT_FALSE(pos.isDraw());
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 100 80", false));
  EXPECT_TRUE(pos.isDraw());
  // Checkmated on the hundredth ply: the mate stands.
  ASSERT_TRUE(pos.setFromFen("R5k1/5ppp/8/8/8/8/8/4K3 b - - 100 80", false));
  EXPECT_TRUE(pos.isMate());
  EXPECT_FALSE(pos.isDraw());

  // Rook and king step out and back in four plies, which brings back the same squares with White
  // to move. One recurrence is enough for isDraw; it does not wait for a third occurrence.
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false));
  // Each move made gets a record of its own, which must outlive the move because undoing it and
  // looking for repetitions go back through the records.
  PositionState st[8];
  Move path[] = {makeMove(A1, A2), makeMove(E8, E7), makeMove(A2, A1), makeMove(E7, E8)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(pos.isDraw()) << i;
    pos.doMove(path[i], st[i]);
  }
  EXPECT_TRUE(pos.isDraw());  // the start position again
  // Across a null move the repetition is not seen.
  for (int i = 3; i >= 0; --i) pos.undoMove(path[i]);
  // Black passes twice while the rook goes out and back, so the board and the side to move match
  // the start again, and only the null moves in between keep this from being a draw.
  pos.doMove(path[0], st[0]);
  pos.doNullMove(st[1]);
  pos.doMove(path[2], st[2]);
  pos.doNullMove(st[3]);
  EXPECT_FALSE(pos.isDraw());
}

TEST(Notation, UciText) {
  initBoardTables();
  Position pos;
  ASSERT_TRUE(pos.setFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false));
  // A castling move is stored as the king's square and the rook's square, e1 and h1. Ordinary text
  // names the king's destination, g1, while Chess960 text names the rook's square.
  Move castle = makeCastling(E1, H1);
  EXPECT_EQ(moveToUci(castle, false), "e1g1");
  // moveFromUci takes no mode argument: the flag given to setFromFen decides which castling text
  // is accepted, and the other one yields NoMove.
  EXPECT_EQ(moveFromUci(pos, "e1g1"), castle);
  EXPECT_EQ(moveFromUci(pos, "e1h1"), NoMove);
  ASSERT_TRUE(pos.setFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true));
  EXPECT_EQ(moveToUci(castle, true), "e1h1");
  EXPECT_EQ(moveFromUci(pos, "e1h1"), castle);
  EXPECT_EQ(moveFromUci(pos, "e1g1"), NoMove);
  EXPECT_EQ(moveToUci(NoMove, false), "(none)");
  EXPECT_EQ(moveToUci(NullMove, false), "0000");

  ASSERT_TRUE(pos.setFromFen("2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", false));
  EXPECT_EQ(moveFromUci(pos, "e7e8n"), makePromotion(E7, E8, Knight));
  EXPECT_EQ(moveToUci(makePromotion(E7, E8, Knight), false), "e7e8n");
  // The promotion letter must be there and in lower case; otherwise the text is no move at all.
  EXPECT_EQ(moveFromUci(pos, "e7e8N"), NoMove);
  EXPECT_EQ(moveFromUci(pos, "e7e8"), NoMove);
}

// The first three cases cover the origin hint: the file when it tells the pieces apart (b1 and
// f3), the rank when they share a file (b1 and b3), and the whole square when one rival shares the
// file and another the rank (a1 against a3 and c1).
TEST(Notation, AlgebraicText) {
  initBoardTables();
  struct Case {
    const char* fen;
    Move move;
    const char* san;
  } cases[] = {
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", makeMove(B1, D2), "Nbd2"},
      {"4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", makeMove(B1, D2), "N1d2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", makeMove(A1, B2), "Qa1b2"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", makeMove(E4, D5), "exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", makeEnPassant(E5, D6), "exd6"},
      {"5r1k/4P1pp/8/8/8/8/8/4K3 w - - 0 1", makePromotion(E7, F8, Queen), "exf8=Q#"},
      {"r3k3/8/8/8/8/8/8/4K2R w K - 0 1", makeCastling(E1, H1), "O-O"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", makeCastling(E1, A1), "O-O-O"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", makeMove(A1, A8), "Ra8+"},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    // Checks the case itself first, so that a mistyped move fails here and not as a wrong text.
    ASSERT_TRUE(LegalMoves(pos).contains(c.move)) << c.fen;
    EXPECT_EQ(moveToSan(pos, c.move), c.san) << c.fen;
    // The position must be as it was after the text is made. Only the start of the placement is
    // compared, as toFen writes no move counters.
    EXPECT_EQ(pos.toFen().substr(0, 10), std::string(c.fen).substr(0, 10));
  }
}

TEST(Notation, LogTexts) {
  initBoardTables();
  // The mate texts count moves, not plies: 31999 is one ply short of 32000 and 31997 three plies,
  // which round up to 1 and 2 moves.
  EXPECT_EQ(logScoreText(31999), "#1");
  EXPECT_EQ(logScoreText(31997), "#2");
  EXPECT_EQ(logScoreText(-31998), "-#1");
  // Scores are shown in pawns of 198: 101 / 198 = 0.51.
  EXPECT_EQ(logScoreText(101), "+0.51");
  EXPECT_EQ(logScoreText(-198), "-1.00");
  EXPECT_EQ(logScoreText(0), "+0.00");
  EXPECT_EQ(timeText(75000), "01:15");
  // Times are in milliseconds: 3725 seconds are 1 hour, 2 minutes and 5 seconds, and the hours
  // appear only when there are some.
  EXPECT_EQ(timeText(3725000), "1:02:05");

  Position pos;
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  // NoMove ends the list, and the line is long enough to wrap.
  Move pv[] = {makeMove(G1, F3), makeMove(G8, F6), makeMove(B1, C3), makeMove(B8, C6),
               makeMove(E2, E4), makeMove(E7, E5), makeMove(D2, D4), makeMove(E5, D4),
               makeMove(F3, D4), makeMove(F8, B4), makeMove(C1, G5), makeMove(H7, H6),
               makeMove(G5, H4), makeCastling(E8, H8), NoMove};
  std::string line = prettyPv(pos, 7, 101, 75000, 0, pv);
  EXPECT_EQ(line.substr(0, 28), " 7   +0.51   01:15       0  ");
  size_t nl = line.find('\n');
  ASSERT_NE(nl, std::string::npos);
  // The depth, score, time and node columns take 28 characters, so a continuation line is indented
  // by 28 to stand under the moves.
  EXPECT_EQ(line.substr(nl + 1, 28), std::string(28, ' '));
  EXPECT_EQ(pos.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}
