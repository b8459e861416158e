// Writes games as input for the game fuzz targets, so that real games can
// seed their corpus:
//   encode_game START SEARCH MOVES... > file
//     START: index of the start position (fuzz/support/start_positions.cpp),
//     SEARCH: the search byte, MOVES: the game in UCI or algebraic notation;
//   encode_game --pgn FILE DIR SEARCH
//     every game of the PGN file that begins at one of the start positions
//     (no FEN tag: the usual one) becomes DIR/game-N.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "shell/startup.h"
#include "support/reference_game.h"
#include "shell/startup.h"

namespace {

std::string withoutCheckMarks(std::string san) {
  while (!san.empty() && (san.back() == '+' || san.back() == '#')) san.pop_back();
  return san;
}

Move moveOfText(const Position& pos, const std::string& text) {
  Move m = moveFromUci(pos, text);
  if (m != NoMove) return m;
  Position copy;
  copy.copyPosition(pos);
  for (const ScoredMove& sm : LegalMoves(pos))
    if (withoutCheckMarks(moveToSan(copy, sm.move)) == withoutCheckMarks(text)) return sm.move;
  return NoMove;
}

// The byte that plays m, or -1 when no byte can.
int byteFor(const Position& pos, Move m) {
  const LegalMoves legal(pos);
  int index = 0, reversible = 0;
  for (const ScoredMove& sm : legal) {
    if (sm.move == m) break;
    ++index;
    if (isReversible(pos, sm.move)) ++reversible;
  }
  if (index < 0x80) return index;
  if (isReversible(pos, m) && reversible < 0x70) return 0x80 + reversible;
  return -1;
}

// The input of the game, or an empty text (with the reason printed) when a
// move is not legal or cannot be written.
std::string encode(int start, int search, const std::vector<std::string>& moves) {
  ReferenceGame game(FuzzStarts[start]);
  std::string bytes{static_cast<char>(start), static_cast<char>(search)};
  for (size_t i = 0; i < moves.size() && !game.full(); ++i) {
    Move m = moveOfText(game.position(), moves[i]);
    int b = m == NoMove ? -1 : byteFor(game.position(), m);
    if (b < 0) {
      std::fprintf(stderr, "move %zu, %s, cannot be encoded\n", i + 1, moves[i].c_str());
      return "";
    }
    bytes += static_cast<char>(b);
    game.play(m);
  }
  return bytes;
}

std::string firstFields(const std::string& fen, int n) {
  std::istringstream in(fen);
  std::string field, text;
  for (int i = 0; i < n && in >> field; ++i) text += field + " ";
  return text;
}

int startIndex(const std::string& fen) {
  for (int i = 0; i < FuzzStartCount; ++i)
    if (firstFields(FuzzStarts[i].fen, 4) == firstFields(fen, 4)) return i;
  return -1;
}

bool isMoveWord(const std::string& w) {
  if (w.empty() || w[0] == '$' || w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*") return false;
  return !(w[0] >= '0' && w[0] <= '9' && w.back() == '.');
}

int encodePgn(const char* path, const std::string& dir, int search) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  std::string line, fen = FuzzStarts[0].fen;
  std::vector<std::string> moves;
  int written = 0, number = 0;
  auto finish = [&] {
    if (moves.empty()) return;
    ++number;
    int start = startIndex(fen);
    std::string bytes = start < 0 ? "" : encode(start, search, moves);
    if (!bytes.empty()) {
      std::ofstream(dir + "/game-" + std::to_string(number), std::ios::binary) << bytes;
      ++written;
    }
    moves.clear();
    fen = FuzzStarts[0].fen;
  };
  while (std::getline(in, line)) {
    if (line.rfind("[FEN \"", 0) == 0) {
      finish();
      fen = line.substr(6, line.rfind('"') - 6);
    } else if (line.rfind("[", 0) == 0) {
      finish();
    } else {
      std::istringstream words(line);
      std::string w;
      while (words >> w) {
        // "12.e4" and "12...e5" carry the move after the number.
        size_t dot = w.find_last_of('.');
        if (dot != std::string::npos && dot + 1 < w.size() && w[0] >= '0' && w[0] <= '9')
          w = w.substr(dot + 1);
        if (isMoveWord(w)) moves.push_back(w);
      }
    }
  }
  finish();
  std::fprintf(stderr, "%d of %d games written\n", written, number);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  initProgramTables();
  if (argc == 5 && std::string(argv[1]) == "--pgn") return encodePgn(argv[2], argv[3], std::atoi(argv[4]));
  if (argc < 3) {
    std::fprintf(stderr, "usage: encode_game START SEARCH MOVES... > file\n"
                         "       encode_game --pgn FILE DIR SEARCH\n");
    return 2;
  }
  const int start = std::atoi(argv[1]);
  if (start < 0 || start >= FuzzStartCount) {
    std::fprintf(stderr, "start index from 0 to %d\n", FuzzStartCount - 1);
    return 2;
  }
  std::string bytes = encode(start, std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
  if (bytes.empty()) return 1;
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return 0;
}
