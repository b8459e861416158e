// Setting positions up from FEN, writing them back, the diagram and mirroring.
#include <gtest/gtest.h>

#include "board/position.h"
#include "board/zobrist.h"
#include "test_tables.h"

namespace {
// These tests feed FEN text to setFromFen and read the result back through the accessors, toFen,
// the key and the diagram. The second argument selects Chess960 rules, which decide how castling
// letters are read and which rights survive. Well-formed fields that grant nothing, such as a
// right without its rook, are dropped and the call still succeeds, while malformed text or an
// impossible position returns false with a message and leaves the old position standing. Many
// tests load one Position repeatedly, so a field left over from an earlier FEN would show up too.
const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// SetUp runs before each TEST_F body, so a test also works when it is run alone with a filter.
class Fen : public ::testing::Test {
 protected:
  void SetUp() override { initBoardTables(); }
};
}  // namespace

TEST_F(Fen, StartPosition) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen(StartFen, false));
  EXPECT_EQ(pos.castling(), AllCastling);
  // castlingKeep gives the rights that survive a move touching the square, as a mask over four
  // bits. White's short right is 1 and long right 4, Black's are 2 and 8. H1 clears 1 (15 - 1 =
  // 14), A1 clears 4 (11), and the king's square clears both, 14 & 11 = 10.
  EXPECT_EQ(pos.castlingKeep(E1), 10);
  EXPECT_EQ(pos.castlingKeep(H1), 14);
  EXPECT_EQ(pos.castlingKeep(A1), 11);
  EXPECT_EQ(pos.castlingKeep(E8), 5);
  EXPECT_EQ(pos.castlingKeep(H8), 13);
  EXPECT_EQ(pos.castlingKeep(A8), 7);
  EXPECT_EQ(pos.gamePly(), 0);
  // One queen, two rooks, two bishops and two knights: 2521 + 2 * 1270 + 2 * 836 + 2 * 817 = 8367.
  // Kings add nothing.
  EXPECT_EQ(pos.nonPawnMaterial(White), 8367);
  EXPECT_EQ(pos.nonPawnMaterial(Black), 8367);
  // toFen stops after the en-passant field, so the halfmove clock and move number never appear in
  // it.
  EXPECT_EQ(pos.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  // The key stored during setup must equal the one computed from scratch.
  EXPECT_EQ(pos.key(), pos.computeKey());
}

TEST_F(Fen, MoveNumbersAndEnPassant) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false));
  // The ply counts from 0 at White's first move: 2 * (move number - 1), plus 1 when Black is to
  // move. Move 1 with Black to move gives 1.
  EXPECT_EQ(pos.gamePly(), 1);
  EXPECT_EQ(pos.epSquare(), NoSquare);  // no black pawn can capture
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false));
  // Here the black pawn on d4 can take on e3, so the square is kept.
  EXPECT_EQ(pos.epSquare(), E3);
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 10", false));
  // 2 * (10 - 1) = 18.
  EXPECT_EQ(pos.gamePly(), 18);
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/4K3 b - - 0 0", false));
  // Move number 0 counts like move 1. Without that floor the formula would give 2 * (0 - 1) + 1 =
  // -1.
  EXPECT_EQ(pos.gamePly(), 1);
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 99999999999999999999", false));
  // Digits far beyond any integer type are accepted, but must not wrap to a negative or zero
  // count. The exact value is left open.
  EXPECT_GT(pos.rule50(), 0);
  EXPECT_GT(pos.gamePly(), 0);
  // Runs of spaces between, before and after the fields separate as one.
  ASSERT_TRUE(pos.setFromFen("  4k3/8/8/8/8/8/8/4K3   b  -   -  7  30  ", false));
  EXPECT_EQ(pos.rule50(), 7);
  // 2 * (30 - 1) + 1 = 59.
  EXPECT_EQ(pos.gamePly(), 59);
  // Fields left out from the right keep their defaults.
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/4K3 b -", false));
  // With no move number the ply stays 0 even though Black is to move; the extra ply for Black
  // comes only with the field.
  EXPECT_EQ(pos.gamePly(), 0);
  EXPECT_EQ(pos.rule50(), 0);
  // Real squares where no capture is possible are dropped, not refused: a
  // pawn of the side to move next to a square no pawn just crossed, a square
  // off the third and sixth ranks, one without a pawn beside it.
  for (const char* fen : {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", "4k3/8/8/3Pp3/8/8/8/4K3 w - e5 0 1",
                          "4k3/8/8/8/8/8/8/4K3 w - a8 0 1", "4k3/8/8/8/8/8/8/4K3 b - h1 0 1",
                          "4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1"}) {
    ASSERT_TRUE(pos.setFromFen(fen, false)) << fen;
    // In the first FEN the pawn on d5 does attack e6, but e5 holds no black pawn to take, so the
    // square goes.
    EXPECT_EQ(pos.epSquare(), NoSquare) << fen;
  }
}

TEST_F(Fen, CastlingFields) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", true));
  EXPECT_EQ(pos.castling(), AllCastling);
  EXPECT_EQ(pos.shortRookFile(), FileH);
  EXPECT_EQ(pos.longRookFile(), FileA);
  // In Chess960 mode the rights are written back as rook files, not as KQkq.
  EXPECT_EQ(pos.toFen(), "r3k2r/8/8/8/8/8/8/R3K2R w HAha -");
  ASSERT_TRUE(pos.setFromFen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", true));
  EXPECT_EQ(pos.castling(), 0);
  // Rights whose rook or king is missing are dropped.
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", false));
  // K finds no rook on the king's right and is dropped; Q has the a1 rook and stays.
  EXPECT_EQ(pos.castling(), WhiteLong);
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", false));
  EXPECT_EQ(pos.castling(), 0);
  // Outside Chess960 only an e-file king castles: White's king on g1 would
  // castle as "e8g8", as Qe8-g8 is written; Black's on g8 as "e8c8", as
  // Re8-c8 is.
  for (const char* fen : {"3QQ2r/6k1/8/8/8/8/8/6KR w K - 0 1", "4r1kr/8/8/8/8/8/8/K7 b kq - 0 1"}) {
    ASSERT_TRUE(pos.setFromFen(fen, false));
    EXPECT_EQ(pos.castling(), 0) << fen;
    // The same text is loaded again with only the flag changed, so the rule set alone decides
    // whether the right survives.
    ASSERT_TRUE(pos.setFromFen(fen, true));
    EXPECT_NE(pos.castling(), 0) << fen;
  }
  // Nor with a rook inside another, which its FEN would not name: "k" would
  // give the g8 rook the right that the letter f gave the f8 rook.
  ASSERT_TRUE(pos.setFromFen("4krr1/8/8/8/8/8/8/4K3 w f - 0 1", false));
  EXPECT_EQ(pos.castling(), 0);
  ASSERT_TRUE(pos.setFromFen("4krr1/8/8/8/8/8/8/4K3 w f - 0 1", true));
  EXPECT_EQ(pos.castling(), BlackShort);
  // One short rook file serves both colours, so Black's right alone sets it.
  EXPECT_EQ(pos.shortRookFile(), FileF);
  Position bad;
  ASSERT_TRUE(bad.setFromFen(StartFen, false));
  std::string problem;
  EXPECT_FALSE(bad.setFromFen("r3k2r/8/8/8/8/8/8/R3K2R w X - 0 1", true, &problem));
  EXPECT_EQ(problem, "castling rights: 'X' is no castling letter");
}

// Each rejected text also says what is wrong with it and where.
TEST_F(Fen, RejectedTextLeavesThePositionAsItWas) {
  // When a text has several faults, the expected message fixes which is reported first: nineteen
  // queens fail the limit of 16 before promotions are counted. With seven pawns, three queens are
  // one too many, since one missing pawn explains only one extra queen.
  struct Case {
    const char* text;
    const char* problem;
  } bad[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",
       "piece placement, rank 1: more than eight squares"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1",
       "piece placement: White has 0 kings, not one"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNK w KQkq - 0 1",
       "piece placement: White has 2 kings, not one"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
       "side to move: 'x' is neither 'w' nor 'b'"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR wb KQkq - 0 1",
       "side to move: more than one letter"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "castling rights: missing"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRw KQkq - 0 1",
       "piece placement, rank 1: 'w' is no piece letter"},
      {"rnbqkbnr/ppppzppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "piece placement, rank 7: 'z' is no piece letter"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkx - 0 1", "castling rights: 'x' is no castling letter"},
      {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", "piece placement: a pawn on a1"},
      {"P3k3/8/8/8/8/8/8/4K3 b - - 0 1", "piece placement: a pawn on a8"},
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "piece placement: Black has 9 pawns"},
      {"4k3/8/8/8/8/8/PPPPPPP1/QQQ1K3 w - - 0 1",
       "piece placement: White has more pieces than promotions could give"},
      {"4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", "the side to move can take the king"},
      {"QQQQQQQQ/QQQQQQQQ/QQQ5/8/8/8/8/k3K3 w - - 0 1", "piece placement: more than 16 of 'Q'"},
      {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1",
       "piece placement: more than eight ranks"},
      {"8/87p/8/8/8/8/8/4K2k w - - 0 1", "piece placement, rank 7: two digits in a row"},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "piece placement, rank 6: more than eight squares"},
      {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "piece placement, rank 6: two digits in a row"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR1 w KQkq - 0 1",
       "piece placement, rank 1: more than eight squares"},
      {"rnbqkbnr/pppppppp/1pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
       "piece placement, rank 6: more than eight squares"},
      {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "piece placement: 7 ranks, not eight"},
      {"4k3", "piece placement: 1 rank, not eight"},
      {"4k/8/8/8/8/8/8/4K3 w - - 0 1", "piece placement, rank 8: 5 squares, not eight"},
      {"4k3/8/8/8/8/8/8/4K w - - 0 1", "piece placement, rank 1: 5 squares, not eight"},
      {"4k3/8/8/8/8/8//4K3 w - - 0 1", "piece placement, rank 2: 0 squares, not eight"},
      {"4k3/8/8/8/8/8/8/p w - - 0 1", "piece placement, rank 1: 1 square, not eight"},
      {"4k3/8/8/8/8/8/8/04K3 w - - 0 1", "piece placement, rank 1: '0' empty squares"},
      {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", "halfmove clock: '-1' is no count of moves"},
      {"4k3/8/8/8/8/8/8/4K3 w - - x 1", "halfmove clock: 'x' is no count of moves"},
      {"4k3/8/8/8/8/8/8/4K3 w - - +3 1", "halfmove clock: '+3' is no count of moves"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 -7", "move number: '-7' is no count of moves"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1.5", "move number: '1.5' is no count of moves"},
      {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", "en passant: 'e9' is no square"},
      {"4k3/8/8/8/8/8/8/4K3 w - z9 0 1", "en passant: 'z9' is no square"},
      {"4k3/8/8/8/8/8/8/4K3 w - e 0 1", "en passant: 'e' is no square"},
      {"4k3/8/8/8/8/8/8/4K3 w - e3e4 0 1", "en passant: 'e3e4' is no square"},
      // Two spaces are one separator, not an empty castling field before.
      {"4k3/8/8/8/8/8/8/4K3 w  - 991 999", "en passant: '991' is no square"},
      {"", "the text is empty"},
      {"          ", "the text is empty"},
  };
  Position pos;
  // The clock, move number and side differ from a fresh game, so a partial reset would be noticed.
  ASSERT_TRUE(pos.setFromFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 20", false));
  std::string fen = pos.toFen();
  Key key = pos.key();
  for (const Case& c : bad) {
    std::string problem;
    EXPECT_FALSE(pos.setFromFen(c.text, false, &problem)) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
    EXPECT_EQ(pos.toFen(), fen) << c.text;
    EXPECT_EQ(pos.key(), key) << c.text;
    // toFen leaves the counters out, so the ply is compared separately: 2 * (20 - 1) + 1 = 39.
    EXPECT_EQ(pos.gamePly(), 39) << c.text;
  }
}

TEST_F(Fen, FlipMirrorsColours) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen(StartFen, false));
  Key before = pos.key();
  pos.flip();
  // Flipping swaps the colours and turns the ranks over, which maps the start position onto
  // itself; only the side to move changes, hence the key difference of exactly ZobSide.
  EXPECT_EQ(pos.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
  EXPECT_EQ(pos.key() ^ before, ZobSide);
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/2pP4/8/8/8/4K2R w K c6 0 30", false));
  pos.flip();
  // Rank r becomes 9 - r and files stay: the pawns on c5 and d5 land on c4 and d4, the rook on h1
  // goes to h8, and c6 becomes c3.
  EXPECT_EQ(pos.toFen(), "4k2r/8/8/8/2Pp4/8/8/4K3 b k c3");
  EXPECT_EQ(pos.key(), pos.computeKey());
  // The ply was 58 before the flip and is not carried over.
  EXPECT_EQ(pos.gamePly(), 0);
}

TEST_F(Fen, Diagram) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/q3K3 w - - 0 1", false));
  std::string d = pos.diagram();
  // A newline, 8 * 4 + 1 = 33 border characters and another newline make 35.
  EXPECT_EQ(d.substr(0, 35), "\n+---+---+---+---+---+---+---+---+\n");
  // Empty dark squares carry a dot. Both a1 and e1 are dark, yet only the black queen gets plus
  // signs, so they mark the piece's colour and not the square's.
  EXPECT_NE(d.find("|+q+|   | . |   | K |   | . |   |"), std::string::npos) << d;
  EXPECT_NE(d.find("|   | . |   | . |   | . |   | . |"), std::string::npos) << d;
  // Unlike toFen, the diagram's FEN ends with both counters, and the key is printed in decimal.
  EXPECT_NE(d.find("Fen is: 4k3/8/8/8/8/8/8/q3K3 w - - 0 1\nKey is: " + std::to_string(pos.key()) + "\n"),
            std::string::npos);
  // The FEN's counters, as it gave them.
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/q3K3 w - - 17 42", false));
  EXPECT_NE(pos.diagram().find("Fen is: 4k3/8/8/8/8/8/8/q3K3 w - - 17 42\n"), std::string::npos);
}
