/*
 * Turns a board into a fixed 32-byte record and back, and moves such records to and from files.
 * Going in, a position becomes a struct and the struct a byte row whose offsets come from
 * record_layout. Coming back, the struct is first written out as FEN text and the board code
 * parses that, so its checks decide what counts as a position. Packing and unpacking must stay
 * mirror images, as must the square order in which piece codes are stored and read.
 */
#include "datagen/training_record.h"

#include <algorithm>

namespace {

// Castling bits of the record, in the order of its flags.
constexpr CastlingRights RecordCastling[4] = {WhiteShort, WhiteLong, BlackShort, BlackLong};

// Indexed by piece code, so the order is part of the format: code 9 is 'r', a black rook.
const char CodeLetters[] = "PNBRQKpnbrqk";

// The file of the outermost rook of colour c on its back rank beyond the
// king, towards h for the king side; -1 when there is none.
int outermostRook(const char board[64], Color c, File kingFile, bool kingSide) {
  Rank back = c == White ? Rank1 : Rank8;
  char rook = c == White ? 'R' : 'r';
  if (kingSide) {
    // Scans from the edge inwards, so the first rook met is the outermost.
    for (File f = FileH; f > kingFile; --f)
      if (board[makeSquare(f, back)] == rook) return f;
  } else {
    for (File f = FileA; f < kingFile; ++f)
      if (board[makeSquare(f, back)] == rook) return f;
  }
  return -1;
}

}  // namespace

TrainingRecord makeRecord(const Position& pos, int fullmoveNumber, int whiteScore, RecordResult result) {
  TrainingRecord r;
  r.occupied = pos.pieces();
  int n = 0;
  for (Bitboard b = r.occupied; b; ++n) {
    Piece p = pos.pieceOn(popLsb(b));
    // Piece types count from 1, codes from 0: a black knight is 1 * 6 + 2 - 1 = 7. As the fourth
    // piece (n = 3) it goes into the high nibble of pieces[1], as 0x70.
    int code = colorOf(p) * 6 + typeOf(p) - 1;
    r.pieces[n / 2] |= static_cast<uint8_t>(code << (n % 2 * 4));
  }
  // Clamping comes before the narrowing cast, so 40000 is stored as 32767 instead of wrapping to a
  // negative score.
  r.score = static_cast<int16_t>(std::clamp(whiteScore, -32767, 32767));
  r.result = result;
  r.flags = pos.sideToMove() == Black ? 1 : 0;
  // Bit 0 holds the side to move, so the rights start at 2 << 0 and end at 2 << 3 = 16.
  for (int i = 0; i < 4; ++i)
    if (pos.castling() & RecordCastling[i]) r.flags |= static_cast<uint8_t>(2 << i);
  r.epSquare = static_cast<uint8_t>(pos.epSquare());
  r.halfmoveClock = static_cast<uint8_t>(std::min(pos.rule50(), 255));
  r.fullmoveNumber = static_cast<uint16_t>(std::clamp(fullmoveNumber, 1, 65535));
  return r;
}

std::string recordFen(const TrainingRecord& r, bool* chess960) {
  char board[64] = {};
  int n = 0;
  for (Bitboard b = r.occupied; b; ++n) {
    // Checked before the code is read, since 16 bytes hold only 32 nibbles.
    if (n >= record_layout::MaxPieces) return "";
    int code = record_layout::pieceCode(r.pieces, n);
    if (code >= record_layout::PieceCodes) return "";
    board[popLsb(b)] = CodeLetters[code];
  }
  std::string fen;
  for (Rank rank = Rank8; rank >= Rank1; --rank) {
    int empty = 0;
    for (File f = FileA; f <= FileH; ++f) {
      char c = board[makeSquare(f, rank)];
      if (!c) {
        ++empty;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank > Rank1) fen += '/';
  }
  fen += r.flags & 1 ? " b " : " w ";

  // The rook each right castles with, and whether the usual letters can
  // name it.
  std::string standard, shredder;
  bool unusual = false;
  for (int i = 0; i < 4; ++i) {
    if (!(r.flags & (2 << i))) continue;
    Color c = i < 2 ? White : Black;
    bool kingSide = i % 2 == 0;
    char king = c == White ? 'K' : 'k';
    Rank back = c == White ? Rank1 : Rank8;
    File kingFile = -1;
    for (File f = FileA; f <= FileH; ++f)
      if (board[makeSquare(f, back)] == king) kingFile = f;
    int rook = kingFile < 0 ? -1 : outermostRook(board, c, kingFile, kingSide);
    // Neither string gets a letter for it; if no right is left, the field becomes "-".
    if (rook < 0) continue;  // a right nothing can use
    // One unusual right switches the whole field to file letters: a white king on e1 with rooks on
    // a1 and g1 and both rights gives "GA", not "KQ".
    unusual |= kingFile != FileE || rook != (kingSide ? FileH : FileA);
    char base = c == White ? 'A' : 'a';
    standard += kingSide ? (c == White ? 'K' : 'k') : (c == White ? 'Q' : 'q');
    shredder += static_cast<char>(base + rook);
  }
  fen += standard.empty() ? "-" : unusual ? shredder : standard;
  fen += ' ';
  fen += r.epSquare < 64 ? squareText(r.epSquare) : "-";
  // A stored move number of 0 is written as 1.
  fen += " " + std::to_string(r.halfmoveClock) + " " + std::to_string(std::max<int>(r.fullmoveNumber, 1));
  if (chess960) *chess960 = unusual;
  return fen;
}

bool recordPosition(const TrainingRecord& r, Position& pos, std::string* problem) {
  bool chess960 = false;
  std::string fen = recordFen(r, &chess960);
  if (fen.empty()) {
    if (problem) *problem = "the pieces do not describe a board";
    return false;
  }
  return pos.setFromFen(fen, chess960, problem);
}

void packRecord(const TrainingRecord& r, uint8_t out[RecordBytes]) {
  namespace L = record_layout;
  L::putLE(out + L::Occupied, r.occupied, 8);
  std::copy(r.pieces, r.pieces + L::PieceBytes, out + L::Pieces);
  L::putLE(out + L::Score, static_cast<uint16_t>(r.score), 2);
  out[L::Result] = r.result;
  out[L::Flags] = r.flags;
  out[L::EpSquare] = r.epSquare;
  out[L::HalfmoveClock] = r.halfmoveClock;
  L::putLE(out + L::FullmoveNumber, r.fullmoveNumber, 2);
}

TrainingRecord unpackRecord(const uint8_t in[RecordBytes]) {
  namespace L = record_layout;
  TrainingRecord r;
  r.occupied = L::getLE(in + L::Occupied, 8);
  std::copy(in + L::Pieces, in + L::Pieces + L::PieceBytes, r.pieces);
  // The cast to int16_t brings the sign back: bytes FF FF read as 65535 and become -1.
  r.score = static_cast<int16_t>(L::getLE(in + L::Score, 2));
  r.result = in[L::Result];
  r.flags = in[L::Flags];
  r.epSquare = in[L::EpSquare];
  r.halfmoveClock = in[L::HalfmoveClock];
  r.fullmoveNumber = static_cast<uint16_t>(L::getLE(in + L::FullmoveNumber, 2));
  return r;
}

RecordWriter::~RecordWriter() { close(); }

bool RecordWriter::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "ab");
  return file_ != nullptr;
}

bool RecordWriter::write(const std::vector<TrainingRecord>& records) {
  if (!file_) return false;
  std::vector<uint8_t> bytes(records.size() * RecordBytes);
  for (size_t i = 0; i < records.size(); ++i) packRecord(records[i], bytes.data() + i * RecordBytes);
  // Flushing here makes a failure to hand over buffered bytes show in this call's result.
  return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() && std::fflush(file_) == 0;
}

void RecordWriter::close() {
  if (file_) std::fclose(file_);
  // Cleared so that a second close, or the destructor after one, does nothing.
  file_ = nullptr;
}

RecordReader::~RecordReader() {
  if (file_) std::fclose(file_);
}

bool RecordReader::open(const std::string& path) {
  if (file_) std::fclose(file_);
  truncated_ = false;
  file_ = std::fopen(path.c_str(), "rb");
  return file_ != nullptr;
}

bool RecordReader::next(TrainingRecord& r) {
  if (!file_) return false;
  uint8_t bytes[RecordBytes];
  size_t n = std::fread(bytes, 1, RecordBytes, file_);
  if (n != RecordBytes) {
    // A file of 70 bytes yields two records, then 6 bytes that set the flag; a clean end reads 0
    // and leaves it false.
    truncated_ = n > 0;
    return false;
  }
  r = unpackRecord(bytes);
  return true;
}

bool readRecordFile(const std::string& path, std::vector<TrainingRecord>& records) {
  RecordReader reader;
  if (!reader.open(path)) return false;
  // Emptied only once the file is open, so a failed open keeps the caller's records. A truncated
  // file returns false with its whole records already in the vector.
  records.clear();
  for (TrainingRecord r; reader.next(r);) records.push_back(r);
  return !reader.truncated();
}
