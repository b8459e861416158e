/*
 * Opens Polyglot book files, stored ones and small ones written into a temporary directory, and
 * checks what OpeningBook finds, picks and refuses in them. A test gets a position from played
 * moves or a FEN; the position's Polyglot key then leads to its records through findFirst and
 * readEntry, or straight to a move through bookMove. Outside the failure test, a file is written
 * before openFile and opened again after a rewrite. The failure test changes the file after
 * openFile instead, to see how a read that fails is reported.
 */
#include "book/opening_book.h"

#include <algorithm>
#include <map>

#include "book/polyglot_key.h"
#include "book_fixtures.h"

namespace {

using namespace booktest;

// Passed to the constructor of every OpeningBook in these tests, so the ones that count random
// picks start from the same value on each run.
constexpr int FixedSequence = 1234;

// One expected record without its key and learn field: expectEntries takes the key once for the
// whole list and requires learn to be 0.
struct ExpectedEntry {
  const char* move;  // UCI text of the Polyglot move word (castling as e1h1)
  int weight;
};

// The low six bits are the target square, the next six the origin and the three above them the
// promotion piece. Castling e1h1 is 4 * 64 + 7 = 263, which splits back into origin 4 and target
// 7.
std::string polyglotMoveText(uint16_t m) {
  std::string text = squareText((m >> 6) & 63) + squareText(m & 63);
  int promotion = (m >> 12) & 7;
  // Codes 1 to 4 pick n, b, r and q. The blank only fills slot 0, which the condition keeps out.
  if (promotion) text += " nbrq"[promotion];
  return text;
}

// All records of the position, in file order.
std::vector<BookEntry> entriesFor(OpeningBook& book, const Position& pos) {
  std::vector<BookEntry> found;
  Key key = polyglotKey(pos);
  // For a key the book lacks, findFirst returns entryCount(), so the loop does not start and the
  // result is empty. Records with equal keys are adjacent, so the first different key ends the
  // list.
  for (int i = book.findFirst(key); i < book.entryCount(); ++i) {
    BookEntry e = book.readEntry(i);
    if (e.key != key) break;
    found.push_back(e);
  }
  return found;
}

// A failed ASSERT returns from this helper only, so the calls after it in a test still run.
// Checking the key before the records separates a wrong key from wrong book contents.
void expectEntries(OpeningBook& book, const char* moves, Key key,
                   const std::vector<ExpectedEntry>& expected) {
  PlayedPosition played(moves);
  ASSERT_EQ(polyglotKey(played.pos), key) << moves;
  std::vector<BookEntry> found = entriesFor(book, played.pos);
  // Must hold before the loop, which uses the positions of found to index expected.
  ASSERT_EQ(found.size(), expected.size()) << moves;
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(polyglotMoveText(found[i].move), expected[i].move) << moves << " #" << i;
    EXPECT_EQ(found[i].weight, expected[i].weight) << moves << " #" << i;
    EXPECT_EQ(found[i].learn, 0u);
  }
}

// The book's pick in the position, in UCI text ("" for none).
std::string pick(OpeningBook& book, const Position& pos, bool best) {
  Move m = book.bookMove(pos, best);
  // With false, castling is written in the standard form: makeCastling(E1, H1) gives "e1g1", not
  // "e1h1".
  return m == NoMove ? "" : moveToUci(m, false);
}

TEST(OpeningBook, RealBookKnownEntries) {
  OpeningBook book(FixedSequence);
  book.openFile(dataPath("real.bin"));
  ASSERT_EQ(book.entryCount(), 3096);

  expectEntries(book, "", 0x463B96181691FC9CULL,
                {{"e2e4", 2095}, {"d2d4", 1670}, {"g1f3", 376}, {"c2c4", 314}, {"g2g3", 29},
                 {"b2b3", 13}, {"f2f4", 11}, {"a2a3", 5}, {"b1c3", 4}});
  expectEntries(book, "e2e4", 0x823C9B50FD114196ULL,
                {{"c7c5", 779}, {"e7e5", 530}, {"e7e6", 147}, {"c7c6", 105}, {"d7d6", 67},
                 {"g7g6", 42}, {"d7d5", 38}, {"g8f6", 36}, {"b8c6", 1}});
  expectEntries(book, "d2d4", 0x830EB9B20758D1DEULL,
                {{"g8f6", 870}, {"d7d5", 329}, {"e7e6", 38}, {"f7f5", 22}, {"d7d6", 20},
                 {"g7g6", 18}, {"c7c5", 1}});
  // White can castle here, and the book stores that as the king moving onto its rook's square, h1.
  expectEntries(book, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6", 0xF309FDE4CCBB2E7DULL,
                {{"e1h1", 184}, {"d2d3", 13}, {"d1e2", 6}});
}

TEST(OpeningBook, RealBookBestMoves) {
  OpeningBook book(FixedSequence);
  book.openFile(dataPath("real.bin"));
  struct Case {
    const char* moves;
    const char* best;
  };
  const Case cases[] = {
      {"", "e2e4"},
      {"e2e4", "c7c5"},
      {"d2d4", "g8f6"},
      {"e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6", "e1g1"},  // king takes rook in the book
  };
  for (const Case& c : cases) {
    PlayedPosition played(c.moves);
    EXPECT_EQ(pick(book, played.pos, true), c.best) << c.moves;
  }

  // The text above shows only e1g1. Comparing the move itself makes sure it is castling, with the
  // king on e1 and the rook on h1.
  PlayedPosition ruyLopez("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6");
  EXPECT_EQ(book.bookMove(ruyLopez.pos, true), makeCastling(E1, H1));
}

// Random picks over the real book stay among the book's moves and, over many
// probes, reach the frequent ones roughly in proportion to their weights.
TEST(OpeningBook, RealBookRandomPicksFollowWeights) {
  OpeningBook book(FixedSequence);
  book.openFile(dataPath("real.bin"));
  PlayedPosition start("");
  std::map<std::string, int> counts;
  const int probes = 4000;
  for (int i = 0; i < probes; ++i) ++counts[pick(book, start.pos, false)];

  const std::map<std::string, int> weights = {{"e2e4", 2095}, {"d2d4", 1670}, {"g1f3", 376},
                                              {"c2c4", 314},  {"g2g3", 29},   {"b2b3", 13},
                                              {"f2f4", 11},   {"a2a3", 5},    {"b1c3", 4}};
  // A probe without a move counts under the empty text, which is not a key of weights, so it fails
  // here too.
  for (const auto& [move, n] : counts) EXPECT_TRUE(weights.count(move)) << "'" << move << "'";
  // The sum of the nine weights. For example, e2e4 is expected 4000 * 2095 / 4517, about 1855
  // times, and may be off by 371.
  const double total = 4517;
  // The other five moves share a weight of 62, about 55 picks in 4000. That is too few for a
  // margin of 20 percent, so they are checked only for being book moves.
  for (const char* move : {"e2e4", "d2d4", "g1f3", "c2c4"}) {
    double expected = probes * weights.at(move) / total;
    EXPECT_NEAR(counts[move], expected, expected * 0.2) << move;
  }
}

// A book made by the Polyglot tool from games.pgn: wins count 2, draws 1.
TEST(OpeningBook, ToolMadeBookKnownEntries) {
  OpeningBook book(FixedSequence);
  book.openFile(dataPath("games.bin"));
  ASSERT_EQ(book.entryCount(), 33);

  expectEntries(book, "", 0x463B96181691FC9CULL, {{"e2e4", 6}, {"d2d4", 3}});
  expectEntries(book, "e2e4", 0x823C9B50FD114196ULL, {{"e7e6", 2}, {"e7e5", 1}, {"c7c5", 1}});
  expectEntries(book, "d2d4", 0x830EB9B20758D1DEULL, {{"g8f6", 3}});
  expectEntries(book, "e2e4 e7e5 g1f3 b8c6", 0x78CDA70E17837D9EULL, {{"f1b5", 2}, {"f1c4", 1}});

  // The move value is compared as well as its text, so castling and en passant must come back as
  // those kinds of move and not just with the right squares.
  struct Case {
    const char* moves;
    const char* best;
    Move engineMove;
  };
  const Case cases[] = {
      {"", "e2e4", makeMove(E2, E4)},
      {"e2e4 d7d5 e4e5 f7f5", "e5f6", makeEnPassant(E5, F6)},  // en passant, a plain move in the book
      {"e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6", "e1g1", makeCastling(E1, H1)},
      {"e2e4 e7e5 g1f3 b8c6 f1c4 f8c5", "e1g1", makeCastling(E1, H1)},
      {"e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1", "g8f6", makeMove(G8, F6)},
      {"e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1", "", NoMove},  // Be7 lost: left out
      {"g1f3", "", NoMove},
  };
  for (const Case& c : cases) {
    PlayedPosition played(c.moves);
    Move m = book.bookMove(played.pos, true);
    EXPECT_EQ(m, c.engineMove) << c.moves;
    EXPECT_EQ(pick(book, played.pos, true), c.best) << c.moves;
  }

  PlayedPosition afterE4("e2e4");
  std::map<std::string, int> counts;
  for (int i = 0; i < 400; ++i) ++counts[pick(book, afterE4.pos, false)];
  // Checked before the lookups below, because operator[] would add a missing move to the map with
  // a count of 0.
  EXPECT_EQ(counts.size(), 3u);
  // Weights 2, 1 and 1 lead to about 200, 100 and 100 picks in 400. Only the order is checked,
  // which leaves room for chance.
  EXPECT_GT(counts["e7e6"], counts["e7e5"]);
  EXPECT_GT(counts["e7e6"], counts["c7c5"]);
}

// Records for the start position with the given weights, moves e2e4, d2d4, g1f3, ...
std::vector<RawEntry> startRecords(std::vector<uint16_t> weights) {
  // These four moves set the limit: weights may hold at most four values, since moves[i] is read
  // for each of them.
  const uint16_t moves[] = {polyglotMove(E2, E4), polyglotMove(D2, D4), polyglotMove(G1, F3),
                            polyglotMove(C2, C4)};
  std::vector<RawEntry> entries;
  for (size_t i = 0; i < weights.size(); ++i)
    entries.push_back({0x463B96181691FC9CULL, moves[i], weights[i]});
  return entries;
}

TEST(OpeningBook, PicksByWeight) {
  TempDir dir;
  PlayedPosition start("");
  struct Case {
    std::vector<uint16_t> weights;
    bool best;
    std::vector<const char*> allowed;  // every pick must be one of these
  };
  // Weight 0 rules a record out for the best pick as well as for the random one, so {0, 0} gives
  // no move in both modes.
  const Case cases[] = {
      {{10, 30, 30}, true, {"d2d4"}},  // the first of the heaviest
      {{1, 0}, false, {"e2e4"}},       // weight 0 is never drawn
      {{0, 1}, false, {"d2d4"}},
      {{0, 0}, false, {""}},
      {{0, 0}, true, {""}},
      {{65535, 65535, 65535, 65535}, true, {"e2e4"}},
  };
  for (const Case& c : cases) {
    writeBook(dir.file("book.bin"), startRecords(c.weights));
    OpeningBook book(FixedSequence);
    book.openFile(dir.file("book.bin"));
    // One draw could hit the allowed move by luck. With {1, 0}, an even choice between the two
    // records would pass 50 draws with a chance of only 1 in 2^50.
    for (int i = 0; i < 50; ++i) {
      std::string m = pick(book, start.pos, c.best);
      bool ok = false;
      for (const char* a : c.allowed) ok = ok || m == a;
      EXPECT_TRUE(ok) << "picked '" << m << "' with weights[0] = " << c.weights[0];
    }
  }
}

TEST(OpeningBook, RandomPicksReachEveryWeightedMove) {
  TempDir dir;
  writeBook(dir.file("book.bin"), startRecords({10, 30, 30}));
  OpeningBook book(FixedSequence);
  book.openFile(dir.file("book.bin"));
  PlayedPosition start("");
  std::map<std::string, int> counts;
  // The weights add up to 70, so 7000 probes give about 100 picks per unit of weight: 1000, 3000
  // and 3000.
  const int probes = 7000;
  for (int i = 0; i < probes; ++i) ++counts[pick(book, start.pos, false)];
  EXPECT_EQ(counts.size(), 3u);
  EXPECT_NEAR(counts["e2e4"], 1000, 200);
  EXPECT_NEAR(counts["d2d4"], 3000, 300);
  EXPECT_NEAR(counts["g1f3"], 3000, 300);
}

// Binary search over many keys, each repeated a few times.
TEST(OpeningBook, FindFirstLocatesEveryKey) {
  TempDir dir;
  std::vector<RawEntry> entries;
  std::vector<uint64_t> keys;
  for (int k = 0; k < 100; ++k) {
    // The products stay below both 2^63 and the modulus, so these are 100 distinct multiples of
    // the constant.
    uint64_t key = 0x0123456789ABCDEFULL * (k + 1) % 0xFFFFFFFFFFFFFFC5ULL;
    keys.push_back(key);
  }
  // Compared as signed numbers, ~0 would be -1 and come before 0. No other key here has its top
  // bit set, so this pair is what shows up a signed comparison.
  keys.push_back(0);
  keys.push_back(~0ULL);  // the extremes of unsigned order
  // The records are added in this order, and a binary search needs ascending keys.
  std::sort(keys.begin(), keys.end());
  std::vector<int> firstIndex;
  for (size_t k = 0; k < keys.size(); ++k) {
    // Taken before the key's records are added, so it is the index of the first one: 0, 1, 3 and 6
    // for the first four keys, which get 1, 2, 3 and 1 records.
    firstIndex.push_back(static_cast<int>(entries.size()));
    for (size_t r = 0; r <= k % 3; ++r) entries.push_back({keys[k], 1, 1});
  }
  writeBook(dir.file("book.bin"), entries);

  OpeningBook book(FixedSequence);
  book.openFile(dir.file("book.bin"));
  ASSERT_EQ(book.entryCount(), static_cast<int>(entries.size()));
  for (size_t k = 0; k < keys.size(); ++k) {
    EXPECT_EQ(book.findFirst(keys[k]), firstIndex[k]) << k;
    // Looks up the value just above the key, unless it is present itself. The key ~0 is left out
    // because adding 1 wraps to 0, which is in the book.
    if (keys[k] != ~0ULL && (k + 1 == keys.size() || keys[k + 1] != keys[k] + 1)) {
      EXPECT_EQ(book.findFirst(keys[k] + 1), book.entryCount()) << "absent after " << k;
    }
  }
}

TEST(OpeningBook, FileSizesAndTrailingBytes) {
  TempDir dir;
  PlayedPosition start("");
  PlayedPosition afterE4("e2e4");
  const std::vector<RawEntry> two = {{0x463B96181691FC9CULL, polyglotMove(G1, F3), 5},
                                     {0x823C9B50FD114196ULL, polyglotMove(C7, C5), 5}};
  struct Case {
    std::vector<RawEntry> entries;
    std::string trailing;
    int count;
    const char* startMove;
    const char* afterE4Move;
  };
  // Only whole records of 16 bytes count: 33 and 47 bytes hold two, 15 bytes hold none.
  const Case cases[] = {
      {two, "x", 2, "g1f3", "c7c5"},  // 33 bytes: the last byte is ignored
      {two, std::string(15, '\xff'), 2, "g1f3", "c7c5"},
      {{}, "", 0, "", ""},
      {{}, std::string(15, '\0'), 0, "", ""},
  };
  for (const Case& c : cases) {
    writeBook(dir.file("book.bin"), c.entries, c.trailing);
    OpeningBook book(FixedSequence);
    book.openFile(dir.file("book.bin"));
    // A file without a whole record still counts as opened and reports its path, unlike the names
    // in the next test.
    EXPECT_EQ(book.openedPath(), dir.file("book.bin"));
    EXPECT_EQ(book.entryCount(), c.count);
    // The key is in the second record, index 1. In an empty book the result 0 equals entryCount(),
    // which means not found.
    EXPECT_EQ(book.findFirst(0x823C9B50FD114196ULL), c.count == 2 ? 1 : 0);
    EXPECT_EQ(pick(book, start.pos, true), c.startMove);
    EXPECT_EQ(pick(book, afterE4.pos, false), c.afterE4Move);
  }
}

TEST(OpeningBook, UnopenableNamesGiveNoBookAndNoMessage) {
  TempDir dir;
  writeBook(dir.file("good.bin"), startRecords({1}));
  PlayedPosition start("");
  OpeningBook book(FixedSequence);
  for (const std::string& name : {dir.file("missing.bin"), dir.file(""), std::string("")}) {
    // Opening the good book again in each round gives the failing open something to drop, so an
    // old book left in use would be noticed.
    book.openFile(dir.file("good.bin"));
    ASSERT_EQ(pick(book, start.pos, true), "e2e4");

    // Capturing starts after the good book was probed and covers the open and both probes below,
    // so none of them may write to stderr.
    testing::internal::CaptureStderr();
    book.openFile(name);
    EXPECT_EQ(book.openedPath(), "") << name;
    EXPECT_EQ(book.entryCount(), 0);
    EXPECT_EQ(book.bookMove(start.pos, true), NoMove);
    EXPECT_EQ(book.bookMove(start.pos, false), NoMove);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
  }
}

TEST(OpeningBook, PromotionsAndIllegalMoves) {
  TempDir dir;
  // White pawns on b7 (blocked, can take on a8) and g7 (can also take on h8);
  // in the second position Black's knight on d7 is pinned by the bishop.
  const std::string promoFen = "nn5r/1P4P1/8/8/8/8/8/K1k5 w - - 0 1";
  // The bishop on b5, the knight on d7 and the king on e8 share a diagonal, so any knight move
  // exposes the king.
  const std::string pinFen = "4k3/3n4/8/1B6/8/8/8/4K3 b - - 0 1";
  struct Case {
    std::string fen;
    uint16_t move;
    Move expected;
  };
  const Case cases[] = {
      {promoFen, polyglotMove(B7, B8, 1), NoMove},                          // b8 is occupied
      {promoFen, polyglotMove(B7, A8, 1), makePromotion(B7, A8, Knight)},  // knight, capturing
      {promoFen, polyglotMove(G7, G8, 1), makePromotion(G7, G8, Knight)},
      {promoFen, polyglotMove(G7, G8, 2), makePromotion(G7, G8, Bishop)},
      {promoFen, polyglotMove(G7, G8, 3), makePromotion(G7, G8, Rook)},
      {promoFen, polyglotMove(G7, H8, 4), makePromotion(G7, H8, Queen)},
      {promoFen, polyglotMove(G7, G8, 5), NoMove},  // no such promotion piece
      {promoFen, polyglotMove(G7, G8, 7), NoMove},
      {promoFen, polyglotMove(A1, A2), makeMove(A1, A2)},
      {promoFen, polyglotMove(A1, B1), NoMove},  // next to the other king
      {promoFen, polyglotMove(A1, A1), NoMove},
      {pinFen, polyglotMove(D7, F6), NoMove},  // pinned knight
      {pinFen, polyglotMove(D7, B6), NoMove},
      {pinFen, polyglotMove(E8, E7), makeMove(E8, E7)},
      {pinFen, polyglotMove(E8, E1), NoMove},
  };
  for (const Case& c : cases) {
    PlayedPosition played("", c.fen);
    // The only record carries the position's own key and a nonzero weight, so NoMove means that
    // the move was refused, not that the lookup missed.
    writeBook(dir.file("book.bin"), {{polyglotKey(played.pos), c.move, 1}});
    OpeningBook book(FixedSequence);
    book.openFile(dir.file("book.bin"));
    EXPECT_EQ(book.bookMove(played.pos, true), c.expected) << c.fen << " move " << c.move;
    EXPECT_EQ(book.bookMove(played.pos, false), c.expected) << c.fen << " move " << c.move;
  }
}

// Evasions are generated when in check: only moves out of check are played.
TEST(OpeningBook, InCheckOnlyEvasions) {
  TempDir dir;
  // The rook on a1 checks the king along the first rank. The square f1 is still on that line, f2
  // is not, and no pawn move blocks it.
  PlayedPosition played("", "4k3/8/8/8/8/8/3PP3/r3K3 w - - 0 1");
  Key key = polyglotKey(played.pos);
  // The heavier record is a pawn move that ignores the check, the lighter one a king move to its
  // own square; neither may be played.
  writeBook(dir.file("book.bin"), {{key, polyglotMove(D2, D3), 9}, {key, polyglotMove(E1, E1), 1}});
  OpeningBook book(FixedSequence);
  book.openFile(dir.file("book.bin"));
  EXPECT_EQ(book.bookMove(played.pos, true), NoMove);

  writeBook(dir.file("book.bin"), {{key, polyglotMove(D2, D3), 1}, {key, polyglotMove(E1, F1), 0}});
  book.openFile(dir.file("book.bin"));
  EXPECT_EQ(book.bookMove(played.pos, true), NoMove);

  // Now the heaviest record is a real evasion, so it is played.
  writeBook(dir.file("book.bin"), {{key, polyglotMove(D2, D3), 1}, {key, polyglotMove(E1, F2), 2}});
  book.openFile(dir.file("book.bin"));
  EXPECT_EQ(book.bookMove(played.pos, true), makeMove(E1, F2));
}

// The file is opened, then shrinks before the probe: the first read past the
// new end refuses the book instead of using stale or missing bytes.
TEST(OpeningBookFailure, AFileThatShrinksWhileOpenIsRefused) {
  TempDir dir;
  std::vector<RawEntry> entries;
  // The small ascending keys 0x1000 to 0x8000 put the start position's record last, at index 8.
  for (int i = 0; i < 8; ++i) entries.push_back({0x1000ULL * (i + 1), polyglotMove(E2, E4), 1});
  entries.push_back({0x463B96181691FC9CULL, polyglotMove(E2, E4), 1});
  const std::string path = dir.file("shrinking book.bin");

  struct Case {
    int keptRecords;
    const char* message;
  };
  // 9 records: the search reads index 4, then (the start key is the largest) 6, 7, 8.
  const Case cases[] = {
      {0, "its record 4 could not be read"},
      {5, "its record 6 could not be read"},
      {8, "its record 8 could not be read"},
  };
  initProgramTables();
  for (const Case& c : cases) {
    writeBook(path, entries);
    OpeningBook book(FixedSequence);
    book.openFile(path);
    // The book was opened with nine records, and the three extra bytes form no record. Keeping 5
    // leaves 83 bytes: index 4 can still be read, and the next read, index 6, fails.
    std::filesystem::resize_file(path, 16 * c.keptRecords + 3);
    PlayedPosition start("");
    EXPECT_EQ(book.bookMove(start.pos, true), NoMove) << c.keptRecords;
    EXPECT_EQ(book.takeFailure(), "Book File " + path + " refused: " + c.message +
                                      "; the engine plays on without a book")
        << c.keptRecords;
    // Refused for good: no record is read again, and nothing more is said.
    writeBook(path, entries);
    // The file is complete again, but the book was not reopened, so it must stay refused.
    EXPECT_EQ(book.bookMove(start.pos, true), NoMove) << c.keptRecords;
    EXPECT_EQ(book.takeFailure(), "") << c.keptRecords;
  }

  // readEntry on its own, and a record cut in half.
  writeBook(path, entries);
  OpeningBook book(FixedSequence);
  book.openFile(path);
  // Leaves 40 bytes: records 0 and 1 are whole, and record 2, from byte 32, has only 8 of its 16.
  std::filesystem::resize_file(path, 16 * 2 + 8);
  book.readEntry(1);
  EXPECT_EQ(book.takeFailure(), "");
  book.readEntry(2);
  EXPECT_NE(book.takeFailure().find("its record 2 could not be read"), std::string::npos);
  // The failed read also drops the record count to 0, so loops bounded by entryCount() end.
  EXPECT_EQ(book.entryCount(), 0);
}

}  // namespace
