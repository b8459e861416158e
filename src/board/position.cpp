#include "board/position.h"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "board/piece_square.h"
#include "board/zobrist.h"

Score PieceSquareScore[16][64];

namespace {

constexpr char PieceLetters[17] = {'.', 'P', 'N', 'B', 'R', 'Q', 'K', ' ', ' ',
                                   'p', 'n', 'b', 'r', 'q', 'k', ' ', ' '};

// NoPiece tells parseFen that the character is not a piece, and it goes on to try digits and the
// slash.
Piece pieceFromLetter(char ch) {
  switch (ch) {
    case 'K': return WhiteKing;
    case 'Q': return WhiteQueen;
    case 'R': return WhiteRook;
    case 'B': return WhiteBishop;
    case 'N': return WhiteKnight;
    case 'P': return WhitePawn;
    case 'k': return BlackKing;
    case 'q': return BlackQueen;
    case 'r': return BlackRook;
    case 'b': return BlackBishop;
    case 'n': return BlackKnight;
    case 'p': return BlackPawn;
    default: return NoPiece;
  }
}

// The next field, after the spaces before it; empty at the end of the text.
std::string nextField(const std::string& text, size_t& i) {
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t start = i;
  while (i < text.size() && text[i] != ' ') ++i;
  return text.substr(start, i - start);
}

// A count of zero or more in decimal digits, saturating at `most`; false
// for anything else (a sign included: no counter of a FEN is negative).
bool readCount(const std::string& field, long long most, long long& out) {
  if (field.empty()) return false;
  long long v = 0;
  for (char ch : field) {
    if (ch < '0' || ch > '9') return false;
    v = std::min<long long>(v * 10 + (ch - '0'), most);
  }
  out = v;
  return true;
}

}  // namespace

char pieceLetter(Piece p) { return p >= 0 && p <= NoPiece ? PieceLetters[p] : ' '; }

// Leaves a board without kings, so kingSquare and computeState must wait until both are placed.
// Pointing st_ back at startState_ also drops any record a caller had supplied.
void Position::clear() {
  for (Square s = 0; s < 64; ++s) {
    board_[s] = NoPiece;
    listIndex_[s] = 0;
    castlingKeep_[s] = AllCastling;
  }
  for (auto& b : typeBits_) b = 0;
  colorBits_[White] = colorBits_[Black] = 0;
  for (Color c = White; c <= Black; ++c)
    for (int t = 0; t < 8; ++t) {
      pieceCount_[c][t] = 0;
      for (int i = 0; i < 16; ++i) pieceList_[c][t][i] = NoSquare;
    }
  sideToMove_ = White;
  startState_ = PositionState();
  kingFile_ = FileE;
  shortRookFile_ = FileH;
  longRookFile_ = FileA;
  chess960_ = false;
  gamePly_ = 0;
  st_ = &startState_;
}

// Expects an empty square and a free slot among the 16 of the piece list; it checks neither. Keys,
// scores and checkers are not updated, so computeState has to follow.
void Position::putPiece(Piece p, Square s) {
  Color c = colorOf(p);
  PieceType t = typeOf(p);
  board_[s] = p;
  listIndex_[s] = pieceCount_[c][t]++;
  pieceList_[c][t][listIndex_[s]] = s;
  typeBits_[t] |= SquareMask[s];
  colorBits_[c] |= SquareMask[s];
  typeBits_[0] |= SquareMask[s];
}

// Accepts K and Q, the rook files A to H, and a dash; upper case is White. The result says only
// whether the letter is a castling letter: K without a rook on the back rank returns true and sets
// no right, and a file letter is taken without looking for the rook. setFromFen later drops rights
// that do not fit the board.
bool Position::setCastlingRight(char ch) {
  if (ch == '-') return true;
  Color c = ch >= 'a' ? Black : White;
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (up != 'K' && up != 'Q' && (up < 'A' || up > 'H')) return false;
  // One king file serves both colours, so the last letter read decides it. A right whose king
  // stands on another file is dropped in setFromFen.
  if (pieceCount_[c][King] > 0) kingFile_ = fileOf(kingSquare(c));
  Rank back = c == White ? Rank1 : Rank8;
  Piece rook = makePiece(c, Rook);
  if (up == 'K') {
    // Searching inwards from the edge finds the outermost rook, which is the one K stands for.
    for (File f = FileH; f >= FileA; --f)
      if (board_[makeSquare(f, back)] == rook) {
        st_->castling |= shortRight(c);
        shortRookFile_ = f;
        break;
      }
  } else if (up == 'Q') {
    for (File f = FileA; f <= FileH; ++f)
      if (board_[makeSquare(f, back)] == rook) {
        st_->castling |= longRight(c);
        longRookFile_ = f;
        break;
      }
  } else {
    // The letter's side of the king decides the right: with the king on e1, C gives the long right
    // with the rook on c1, and G the short one.
    File f = up - 'A';
    if (f < kingFile_) {
      st_->castling |= longRight(c);
      longRookFile_ = f;
    } else {
      st_->castling |= shortRight(c);
      shortRookFile_ = f;
    }
  }
  return true;
}

// Each square's mask holds the rights that survive a move from or to it. The bits start set, so
// XOR clears them: with the king on the e-file and rooks on a and h, e1 loses both White rights
// and h1 just the short one. doMove then needs one AND for the origin and the target.
void Position::initCastlingMasks() {
  for (Square s = 0; s < 64; ++s) castlingKeep_[s] = AllCastling;
  castlingKeep_[makeSquare(kingFile_, Rank1)] ^= WhiteShort | WhiteLong;
  castlingKeep_[makeSquare(kingFile_, Rank8)] ^= BlackShort | BlackLong;
  castlingKeep_[makeSquare(shortRookFile_, Rank1)] ^= WhiteShort;
  castlingKeep_[makeSquare(shortRookFile_, Rank8)] ^= BlackShort;
  castlingKeep_[makeSquare(longRookFile_, Rank1)] ^= WhiteLong;
  castlingKeep_[makeSquare(longRookFile_, Rank8)] ^= BlackLong;
}

// Fills the derived fields of the current record from the board. The side to move, castling rights
// and en-passant square must be final, as computeKey reads them, and both kings must be present.
// checkers is set before pinned because pinnedPieces reads it.
void Position::computeState() {
  PositionState& s = *st_;
  Color us = sideToMove_;
  s.checkers = attackersTo(kingSquare(us), pieces()) & pieces(us ^ 1);
  s.key = computeKey();
  s.pawnKey = computePawnKey();
  s.materialKey = computeMaterialKey();
  s.psqScore = computePsqScore();
  s.nonPawnMaterial[White] = computeNonPawnMaterial(White);
  s.nonPawnMaterial[Black] = computeNonPawnMaterial(Black);
  s.kingTrail[White] = SquareMask[kingSquare(White)];
  s.kingTrail[Black] = SquareMask[kingSquare(Black)];
  s.lastMoverKingSquare = kingSquare(us ^ 1);
  s.pinned = pinnedPieces(us);
}

// Reads the FEN into this (cleared) position. Returns what is wrong with a
// text the position cannot be built from, empty when nothing is; the caller
// discards the half-built object of a rejected text.
std::string Position::parseFen(const std::string& given, bool chess960) {
  // Fields are apart by one space or more, as the command line reads them:
  // two spaces are no empty field between, which would shift every later
  // field by one.
  std::string fen;
  for (char ch : given)
    if (ch != ' ' || (!fen.empty() && fen.back() != ' ')) fen += ch;
  while (!fen.empty() && fen.back() == ' ') fen.pop_back();
  if (fen.empty()) return "the text is empty";
  size_t i = 0;
  // Piece placement, rank 8 first: exactly eight ranks of exactly eight
  // squares. A short rank is refused rather than padded, and a missing rank
  // rather than the others read one rank higher.
  int rank = Rank8, file = FileA;
  const auto inRank = [&rank](const std::string& what) {
    return "piece placement, rank " + std::to_string(rank + 1) + ": " + what;
  };
  const auto shortRank = [&file, &inRank] {
    return inRank(std::to_string(file) + (file == 1 ? " square" : " squares") + ", not eight");
  };
  while (i < fen.size() && fen[i] != ' ') {
    char ch = fen[i++];
    Piece p = pieceFromLetter(ch);
    if (p != NoPiece) {
      if (file > FileH) return inRank("more than eight squares");
      Square sq = makeSquare(file++, rank);
      if (board_[sq] != NoPiece) return inRank("a square given twice");
      if (pieceCount_[colorOf(p)][typeOf(p)] >= 16)
        return std::string("piece placement: more than 16 of '") + ch + "'";
      putPiece(p, sq);
    } else if (ch >= '0' && ch <= '9') {
      // Empty squares are one digit: "44" is no rank a FEN writer makes.
      bool afterDigit = i >= 2 && fen[i - 2] >= '0' && fen[i - 2] <= '9';
      file += ch - '0';
      if (afterDigit) return inRank("two digits in a row");
      if (ch == '0') return inRank("'0' empty squares");
      if (file > FileH + 1) return inRank("more than eight squares");
    } else if (ch == '/') {
      if (file != FileH + 1) return shortRank();
      if (--rank < Rank1) return "piece placement: more than eight ranks";
      file = FileA;
    } else {
      return inRank(std::string("'") + ch + "' is no piece letter");
    }
  }
  if (file != FileH + 1) return shortRank();
  if (rank != Rank1) {
    const int ranks = Rank8 - rank + 1;
    return "piece placement: " + std::to_string(ranks) + (ranks == 1 ? " rank" : " ranks") +
           ", not eight";
  }
  if (i < fen.size()) ++i;  // the space
  if (i >= fen.size()) return "side to move: missing";
  if (fen[i] != 'w' && fen[i] != 'b')
    return std::string("side to move: '") + fen[i] + "' is neither 'w' nor 'b'";
  sideToMove_ = fen[i++] == 'b' ? Black : White;
  if (i >= fen.size()) return "castling rights: missing";
  if (fen[i] != ' ') return "side to move: more than one letter";
  ++i;

  // Kings must exist before castling letters can refer to them.
  for (Color c = White; c <= Black; ++c)
    if (pieceCount_[c][King] != 1)
      return std::string("piece placement: ") + (c == White ? "White" : "Black") + " has " +
             std::to_string(pieceCount_[c][King]) + " kings, not one";

  while (i < fen.size() && fen[i] != ' ')
    if (!setCastlingRight(fen[i++]))
      return std::string("castling rights: '") + fen[i - 1] + "' is no castling letter";
  if (i < fen.size()) ++i;

  // The fields after the castling rights may be left out from the right.
  // An en-passant square where no capture is possible is dropped later
  // (setFromFen), as interfaces write one after every double step.
  const std::string ep = nextField(fen, i);
  if (!ep.empty() && ep != "-") {
    if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] < '1' || ep[1] > '8')
      return "en passant: '" + ep + "' is no square";
    st_->epSquare = makeSquare(ep[0] - 'a', ep[1] - '1');
  }
  long long n;
  const std::string clock = nextField(fen, i);
  if (!clock.empty()) {
    if (!readCount(clock, 1000000000LL, n))
      return "halfmove clock: '" + clock + "' is no count of moves";
    st_->rule50 = static_cast<int>(n);
  }
  const std::string number = nextField(fen, i);
  if (!number.empty()) {
    if (!readCount(number, 1LL << 20, n)) return "move number: '" + number + "' is no count of moves";
    // Some writers number the first move 0; it is taken as 1.
    const long long ply = 2 * (std::max(1LL, n) - 1) + (sideToMove_ == Black ? 1 : 0);
    gamePly_ = static_cast<int>(std::min(ply, 1LL << 20));
  }
  initCastlingMasks();
  chess960_ = chess960;
  return "";
}

// What makes a position one the move generator and search cannot work on
// safely; empty for a playable one.
std::string Position::unplayableReason() const {
  if (Bitboard b = piecesOfType(Pawn) & (Rank1Bits | Rank8Bits))
    return "piece placement: a pawn on " + squareText(lsb(b));
  for (Color c = White; c <= Black; ++c) {
    const std::string side = c == White ? "White" : "Black";
    int pawns = pieceCount_[c][Pawn];
    // Extra pieces can only come from promotions, one per missing pawn.
    int extra = std::max(0, pieceCount_[c][Knight] - 2) + std::max(0, pieceCount_[c][Bishop] - 2) +
                std::max(0, pieceCount_[c][Rook] - 2) + std::max(0, pieceCount_[c][Queen] - 1);
    if (pawns > 8) return "piece placement: " + side + " has " + std::to_string(pawns) + " pawns";
    // Seven pawns and three queens make two extra pieces for one missing pawn and are refused;
    // with two queens the position passes.
    if (extra > 8 - pawns)
      return "piece placement: " + side + " has more pieces than promotions could give";
  }
  // The side that has just moved may not be in check. As attackersTo counts king steps too, this
  // also refuses kings on adjacent squares.
  Color them = sideToMove_ ^ 1;
  if (attackersTo(kingSquare(them), pieces()) & pieces(sideToMove_))
    return "the side to move can take the king";
  return "";
}

// Works on a temporary, so a rejected text leaves this object unchanged. problem may be null and
// is written only on failure. The playability test runs only after a successful parse, since it
// relies on both kings being there.
bool Position::setFromFen(const std::string& fen, bool chess960, std::string* problem) {
  Position tmp;
  std::string wrong = tmp.parseFen(fen, chess960);
  if (wrong.empty()) wrong = tmp.unplayableReason();
  if (!wrong.empty()) {
    if (problem) *problem = wrong;
    return false;
  }
  // Castling rights need their king and rook on the back rank; rights that
  // name missing pieces are dropped rather than let castling move nothing.
  // Outside Chess960 only a king on the e-file castles, and only with the
  // outermost rook of its side: castling is written e1g1, e8c8 and so on
  // there, a text that an ordinary move of another piece could share when
  // the king stands elsewhere, and K, Q, k and q name the outermost rooks.
  const bool kingFileWritable = chess960 || tmp.kingFile_ == FileE;
  for (Color c = White; c <= Black; ++c) {
    Rank back = c == White ? Rank1 : Rank8;
    bool kingHome = kingFileWritable && tmp.kingSquare(c) == makeSquare(tmp.kingFile_, back);
    Piece rook = makePiece(c, Rook);
    // Looks from the named rook towards the edge for another rook of the same colour. In Chess960
    // the loop never runs, so an inner rook may castle there; otherwise G with rooks on g1 and h1
    // loses the right.
    auto rookBeyond = [&](File rookFile, int step) {
      for (File f = rookFile + step; !chess960 && f >= FileA && f <= FileH; f += step)
        if (tmp.board_[makeSquare(f, back)] == rook) return true;
      return false;
    };
    if (!kingHome || tmp.board_[makeSquare(tmp.shortRookFile_, back)] != rook ||
        tmp.shortRookFile_ <= tmp.kingFile_ || rookBeyond(tmp.shortRookFile_, 1))
      tmp.st_->castling &= ~shortRight(c);
    if (!kingHome || tmp.board_[makeSquare(tmp.longRookFile_, back)] != rook ||
        tmp.longRookFile_ >= tmp.kingFile_ || rookBeyond(tmp.longRookFile_, -1))
      tmp.st_->castling &= ~longRight(c);
  }
  // An en-passant square is kept only when a pawn of the side to move can
  // capture there and the pawn that just moved two squares stands in front
  // of it; anything else would make the capture remove a missing pawn.
  Square ep = tmp.st_->epSquare;
  if (ep != NoSquare) {
    Color us = tmp.sideToMove_;
    // For White to move and e6, this wants e6 and e7 empty, a black pawn on e5 and a white pawn on
    // d5 or f5. The attack is looked up backwards, as a black pawn's steps from e6.
    bool valid = rankOf(ep) == (us == White ? Rank6 : Rank3) && tmp.isEmpty(ep) &&
                 tmp.isEmpty(ep + pawnPush(us)) &&
                 tmp.board_[ep - pawnPush(us)] == makePiece(us ^ 1, Pawn) &&
                 (StepAttacks[makePiece(us ^ 1, Pawn)][ep] & tmp.pieces(us, Pawn));
    if (!valid) tmp.st_->epSquare = NoSquare;
  }
  // Runs after the rights and the en-passant square have been pruned, so dropped ones do not enter
  // the key.
  tmp.computeState();
  copyPosition(tmp);
  assert(isConsistent());
  return true;
}

// Copies the current state record but not the earlier ones it links to.
void Position::copyPosition(const Position& src) {
  std::copy(std::begin(src.board_), std::end(src.board_), board_);
  std::copy(std::begin(src.typeBits_), std::end(src.typeBits_), typeBits_);
  std::copy(std::begin(src.colorBits_), std::end(src.colorBits_), colorBits_);
  for (Color c = White; c <= Black; ++c)
    for (int t = 0; t < 8; ++t) {
      pieceCount_[c][t] = src.pieceCount_[c][t];
      std::copy(std::begin(src.pieceList_[c][t]), std::end(src.pieceList_[c][t]),
                pieceList_[c][t]);
    }
  std::copy(std::begin(src.listIndex_), std::end(src.listIndex_), listIndex_);
  std::copy(std::begin(src.castlingKeep_), std::end(src.castlingKeep_), castlingKeep_);
  sideToMove_ = src.sideToMove_;
  kingFile_ = src.kingFile_;
  shortRookFile_ = src.shortRookFile_;
  longRookFile_ = src.longRookFile_;
  chess960_ = src.chess960_;
  gamePly_ = src.gamePly_;
  startState_ = *src.st_;
  // The source's record may belong to a caller and end with it, so the copy must point at its own.
  st_ = &startState_;
  assert(isConsistent());
}

// Writes the first four fields and no move counters, which parseFen accepts as missing. A rank
// with a single white pawn on the e-file becomes 4P3. In Chess960 the rook files replace K and Q,
// so rooks on h1 and a1 give HA.
std::string Position::toFen() const {
  std::string fen;
  for (Rank r = Rank8; r >= Rank1; --r) {
    int empty = 0;
    for (File f = FileA; f <= FileH; ++f) {
      Piece p = board_[makeSquare(f, r)];
      if (p == NoPiece) {
        ++empty;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += pieceLetter(p);
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (r > Rank1) fen += '/';
  }
  fen += sideToMove_ == White ? " w " : " b ";
  CastlingRights cr = st_->castling;
  if (!cr) fen += '-';
  if (cr & WhiteShort) fen += chess960_ ? static_cast<char>('A' + shortRookFile_) : 'K';
  if (cr & WhiteLong) fen += chess960_ ? static_cast<char>('A' + longRookFile_) : 'Q';
  if (cr & BlackShort) fen += chess960_ ? static_cast<char>('a' + shortRookFile_) : 'k';
  if (cr & BlackLong) fen += chess960_ ? static_cast<char>('a' + longRookFile_) : 'q';
  fen += ' ';
  fen += st_->epSquare == NoSquare ? std::string("-") : squareText(st_->epSquare);
  return fen;
}

std::string Position::diagram() const {
  const std::string line = "\n+---+---+---+---+---+---+---+---+\n";
  std::string out;
  for (Rank r = Rank8; r >= Rank1; --r) {
    out += line;
    out += '|';
    for (File f = FileA; f <= FileH; ++f) {
      Square s = makeSquare(f, r);
      char mark = (st_->checkers & SquareMask[s]) ? '+' : ' ';
      char piece = board_[s] != NoPiece ? pieceLetter(board_[s]) : (isDark(s) ? '.' : ' ');
      out += mark;
      out += piece;
      out += mark;
      out += '|';
    }
  }
  out += line;
  out += "Fen is: " + toFen() + " " + std::to_string(st_->rule50) + " " +
         std::to_string(gamePly_ / 2 + 1) + "\nKey is: " + std::to_string(st_->key) + "\n";
  return out;
}

// Swaps the colours and mirrors the ranks. The copy is needed because clear wipes this object
// before it is refilled. Files do not change, so the castling files carry over, while the move
// counters return to their cleared values and earlier moves can no longer be undone.
void Position::flip() {
  Position copy;
  copy.copyPosition(*this);
  bool c960 = chess960_;
  clear();
  chess960_ = c960;
  // XOR with 56 flips the rank and keeps the file: e2 is 12 and becomes 52, e7. XOR with 8
  // switches the piece's colour.
  for (Square s = 0; s < 64; ++s)
    if (copy.board_[s] != NoPiece) putPiece(copy.board_[s] ^ 8, s ^ 56);
  sideToMove_ = copy.sideToMove_ ^ 1;
  CastlingRights cr = copy.st_->castling;
  st_->castling = ((cr & WhiteShort) ? BlackShort : 0) | ((cr & BlackShort) ? WhiteShort : 0) |
                  ((cr & WhiteLong) ? BlackLong : 0) | ((cr & BlackLong) ? WhiteLong : 0);
  kingFile_ = copy.kingFile_;
  shortRookFile_ = copy.shortRookFile_;
  longRookFile_ = copy.longRookFile_;
  initCastlingMasks();
  if (copy.st_->epSquare != NoSquare) st_->epSquare = copy.st_->epSquare ^ 56;
  computeState();
}

// Must combine the same terms as the updates in doMove, since isConsistent compares the two. The
// castling entry is included even when no right is left.
Key Position::computeKey() const {
  Key k = ZobCastling[st_->castling];
  for (Square s = 0; s < 64; ++s)
    if (board_[s] != NoPiece) k ^= ZobPiece[colorOf(board_[s])][typeOf(board_[s])][s];
  if (st_->epSquare != NoSquare) k ^= ZobEnPassant[st_->epSquare];
  if (sideToMove_ == Black) k ^= ZobSide;
  return k;
}

Key Position::computePawnKey() const {
  Key k = 0;
  for (Color c = White; c <= Black; ++c)
    for (Bitboard b = pieces(c, Pawn); b;) k ^= ZobPiece[c][Pawn][popLsb(b)];
  return k;
}

// The last index is a running count, not a square: two white knights bring in entries 0 and 1
// wherever they stand. Equal material therefore gives equal keys, and doMove can add or drop the
// entry of the last piece. Kings are left out.
Key Position::computeMaterialKey() const {
  Key k = 0;
  for (Color c = White; c <= Black; ++c)
    for (PieceType t = Pawn; t <= Queen; ++t)
      for (int n = 0; n < pieceCount_[c][t]; ++n) k ^= ZobPiece[c][t][n];
  return k;
}

Score Position::computePsqScore() const {
  Score s = 0;
  for (Square sq = 0; sq < 64; ++sq)
    if (board_[sq] != NoPiece) s = scoreAdd(s, PieceSquareScore[board_[sq]][sq]);
  return s;
}

Value Position::computeNonPawnMaterial(Color c) const {
  Value v = 0;
  for (PieceType t = Knight; t <= Queen; ++t) v += PieceValueMg[t] * pieceCount_[c][t];
  return v;
}

// Looks outwards from s with each kind of piece and keeps those of that kind it meets. Pawns need
// the opposite colour's steps: a white pawn on d4 attacks e5 just as a black pawn on e5 attacks
// d4. Both colours are returned. occupied affects only the sliders' lines, so a caller that has
// lifted pieces off, as see does, must mask them out of the result.
Bitboard Position::attackersTo(Square s, Bitboard occupied) const {
  return (StepAttacks[BlackPawn][s] & pieces(White, Pawn)) |
         (StepAttacks[WhitePawn][s] & pieces(Black, Pawn)) |
         (StepAttacks[WhiteKnight][s] & typeBits_[Knight]) |
         (bishopAttacks(s, occupied) & (typeBits_[Bishop] | typeBits_[Queen])) |
         (rookAttacks(s, occupied) & (typeBits_[Rook] | typeBits_[Queen])) |
         (StepAttacks[WhiteKing][s] & typeBits_[King]);
}

Bitboard Position::attacksFrom(Piece p, Square s, Bitboard occupied) const {
  switch (typeOf(p)) {
    case Bishop: return bishopAttacks(s, occupied);
    case Rook: return rookAttacks(s, occupied);
    case Queen: return queenAttacks(s, occupied);
    // Pawns, knights and kings have fixed steps, so occupied plays no part.
    default: return StepAttacks[p][s];
  }
}

// Finds enemy sliders that would reach the king on an empty board and keeps a piece of colour c
// that stands alone between. With the king on e1, a knight on e3 and an enemy rook on e8 the
// knight is pinned; another piece on e5 frees it. st_->checkers must already be up to date.
Bitboard Position::pinnedPieces(Color c) const {
  Square k = kingSquare(c);
  Color them = c ^ 1;
  Bitboard pinners = ((pieces(them, Rook, Queen) & RookEmptyAttacks[k]) |
                      (pieces(them, Bishop, Queen) & BishopEmptyAttacks[k])) &
                     ~st_->checkers;
  Bitboard result = 0;
  while (pinners) {
    Bitboard b = pieces() & BetweenMask[k][popLsb(pinners)];
    if (b && !moreThanOne(b) && (b & pieces(c))) result |= b;
  }
  return result;
}

// The same search from the attacker's side: sliders of c aimed at the enemy king, with one piece
// of c between. A white rook on e1, a knight on e4 and the black king on e8 make the knight a
// candidate.
Bitboard Position::discoveredCheckCandidates(Color c) const {
  Square k = kingSquare(c ^ 1);
  Bitboard lines = (pieces(c, Rook, Queen) & RookEmptyAttacks[k]) |
                   (pieces(c, Bishop, Queen) & BishopEmptyAttacks[k]);
  Bitboard result = 0;
  while (lines) {
    Bitboard b = pieces() & BetweenMask[k][popLsb(lines)];
    // An enemy piece as the single blocker does not count, because c cannot move it away.
    if (b && !moreThanOne(b) && (b & pieces(c))) result |= b;
  }
  return result;
}
