#include "book/polyglot_key.h"

#include "book_fixtures.h"

namespace {

using booktest::PlayedPosition;

// The example keys published with the Polyglot format.
struct PublishedKey {
  const char* moves;
  Key key;
};

const PublishedKey PublishedKeys[] = {
    {"", 0x463B96181691FC9CULL},
    {"e2e4", 0x823C9B50FD114196ULL},
    {"e2e4 d7d5", 0x0756B94461C50FB0ULL},
    {"e2e4 d7d5 e4e5", 0x662FAFB965DB29D4ULL},
    {"e2e4 d7d5 e4e5 f7f5", 0x22A48B5A8E47FF78ULL},  // en passant possible
    {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652A607CA3F242C1ULL},
    {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00FDD303C946BDD9ULL},
    {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3C8123EA7B067637ULL},  // en passant possible
    {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5C3F9B829B279560ULL},
};

TEST(PolyglotKey, PublishedExampleKeys) {
  for (const PublishedKey& p : PublishedKeys) {
    PlayedPosition played(p.moves);
    EXPECT_EQ(polyglotKey(played.pos), p.key) << "after \"" << p.moves << "\"";
  }
}

// The same positions set up from FEN give the same keys, whatever the FEN
// says about an en-passant square that no pawn can use.
TEST(PolyglotKey, SameKeyFromFen) {
  struct Case {
    const char* fen;
    Key key;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823C9B50FD114196ULL},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0x823C9B50FD114196ULL},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22A48B5A8E47FF78ULL},
      {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00FDD303C946BDD9ULL},
  };
  for (const Case& c : cases) {
    PlayedPosition played("", c.fen);
    EXPECT_EQ(polyglotKey(played.pos), c.key) << c.fen;
  }
}

}  // namespace
