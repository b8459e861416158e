/*
 * Reads PGN from a stream one game per call, deciding by the next character what comes: a tag, a
 * comment, a variation or a word. A game ends at its result word, at a tag that follows move text,
 * or at the end of the stream. Only the stream and the line-start flag carry over between calls.
 * Moves are stored as written, without a check that they are legal.
 */
#include "datagen/pgn_reader.h"

#include <cctype>
#include <cstring>

namespace {

bool isResult(const std::string& word) {
  return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*";
}

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// The first tag of that name wins. A missing tag and an empty one both give an empty string.
std::string PgnGame::tag(const std::string& name) const {
  for (const auto& [key, value] : tags)
    if (key == name) return value;
  return "";
}

// All reading goes through here to keep the line-start flag right; it decides whether a '%' opens
// a line to be skipped.
int PgnReader::get() {
  int c = in_.get();
  lineStart_ = c == '\n';
  return c;
}

int PgnReader::peek() { return in_.peek(); }

// Consumes the end character without returning it, and also stops at the end of the stream. Line
// breaks become spaces, so a wrapped comment reads as one line.
std::string PgnReader::readUntil(char end) {
  std::string text;
  for (int c; (c = get()) != EOF && c != end;) text += c == '\n' || c == '\r' ? ' ' : static_cast<char>(c);
  return text;
}

// Called with the opening parenthesis already consumed, hence the depth of 1. For "(a (b) c)" the
// depth then goes 2, 1, 0.
void PgnReader::skipVariation() {
  for (int depth = 1, c; depth > 0 && (c = get()) != EOF;) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == '{') readUntil('}');  // a comment may hold parentheses
    if (c == ';') readUntil('\n');
  }
}

bool PgnReader::next(PgnGame& game) {
  game = PgnGame();
  bool inMoves = false;  // a game's tags end where its moves begin
  for (;;) {
    bool atLineStart = lineStart_;
    int c = peek();
    if (c == EOF) return !game.tags.empty() || !game.moves.empty();
    if (isSpace(c)) {
      get();
      continue;
    }
    if (c == '%' && atLineStart) {
      readUntil('\n');
      continue;
    }
    if (c == '[') {
      // The bracket has only been peeked at, so the next call still finds it.
      if (inMoves) return true;  // the next game's tags, after a game without a result
      get();
      std::string name, value;
      for (int d, quote = 0; (d = get()) != EOF;) {  // quote: 0 before, 1 inside, 2 after the value
        if (quote == 1) {
          // Inside the quotes a backslash is dropped and the character after it taken as it is, so
          // \" adds a quote without ending the value.
          if (d == '"') {
            quote = 2;
          } else if (d != '\\' || (d = get()) != EOF) {
            value += static_cast<char>(d);
          }
        } else if (d == '"') {
          quote = 1;
        } else if (d == ']') {
          break;
        } else if (quote == 0 && !isSpace(d)) {
          name += static_cast<char>(d);
        }
      }
      if (!name.empty()) game.tags.emplace_back(name, value);
      continue;
    }
    inMoves = true;
    get();
    if (c == '{' || c == ';') {
      std::string comment = readUntil(c == '{' ? '}' : '\n');
      // Comments before the first move are dropped, and a move keeps its first comment that is not
      // blank.
      if (!game.moves.empty() && game.moves.back().comment.empty()) {
        size_t first = comment.find_first_not_of(' ');
        size_t last = comment.find_last_not_of(' ');
        game.moves.back().comment = first == std::string::npos ? "" : comment.substr(first, last - first + 1);
      }
      continue;
    }
    if (c == '(') {
      skipVariation();
      continue;
    }
    if (c == ')') continue;  // unbalanced: nothing to skip
    std::string word(1, static_cast<char>(c));
    // Stops in front of a delimiter without consuming it, so "e4{+0.31/12}" leaves the brace for
    // the next round.
    for (int d; (d = peek()) != EOF && !isSpace(d) && !std::strchr("{}()[];", d);) word += static_cast<char>(get());
    if (isResult(word)) {
      game.termination = word;
      return true;
    }
    if (word[0] == '$') continue;
    // Move numbers, also glued to their move ("12.e4", "12...Nf6").
    size_t start = 0;
    while (start < word.size() && std::isdigit(static_cast<unsigned char>(word[start]))) ++start;
    // "12...Nf6" loses its digits and then its dots, leaving "Nf6". "12." leaves nothing, and no
    // move is added.
    if (start < word.size() && word[start] == '.') {
      while (start < word.size() && word[start] == '.') ++start;
      word.erase(0, start);
    } else if (start == word.size()) {
      continue;  // a bare number
    }
    if (!word.empty()) game.moves.push_back({word, ""});
  }
}
