/*
 * Reads the printed text of one search line by line and returns the first problem found, or an
 * empty text. Node counts and principal variations are judged as they pass, the "bestmove" line is
 * kept until the end and then taken apart. Variations and the final moves go through the same
 * replay on a copy of root, so root itself is never moved.
 */
#include "support/search_output.h"

#include <sstream>
#include <vector>

#include "movegen/notation.h"
#include "movegen/movegen.h"

namespace {

// Empty when the words, from the first on, are legal moves one after another.
std::string lineProblem(const Position& root, const std::vector<std::string>& words) {
  Position pos;
  pos.copyPosition(root);
  // Sized once, so that no state moves while the position links to it.
  std::vector<PositionState> states(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    // Each word is read in the position the earlier ones led to, so a move legal only at root
    // fails later in the line.
    Move m = moveFromUci(pos, words[i]);
    if (m == NoMove) return "\"" + words[i] + "\" is not a legal move after " + pos.toFen();
    pos.doMove(m, states[i]);
  }
  return "";
}

// Compares whole words, so "multipv" does not pass for "pv"; without the word the result is empty.
std::vector<std::string> wordsAfter(const std::string& line, const std::string& word) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w && w != word) {}
  while (in >> w) words.push_back(w);
  return words;
}

}  // namespace

// What "go nodes N" may search past N: the nodes other threads count while
// the stop spreads.
constexpr long long NodeMargin = 300;

std::string searchOutputProblem(const Position& root, const std::string& output, int nodeLimit) {
  std::istringstream lines(output);
  std::string line, last;
  while (std::getline(lines, line)) {
    if (line.rfind("info", 0) == 0) {
      std::vector<std::string> count = wordsAfter(line, "nodes");
      // With a limit of 1000, a count of 1300 passes and 1301 is reported.
      if (!count.empty() && std::stoll(count[0]) > nodeLimit + NodeMargin)
        return "searched " + count[0] + " nodes for a limit of " + std::to_string(nodeLimit);
    }
    if (line.rfind("bestmove", 0) == 0 && !last.empty())
      return "a second \"bestmove\" line: " + line;
    if (line.rfind("bestmove", 0) == 0) {
      last = line;
      continue;
    }
    // Once "bestmove" has been seen, even an empty line counts as output after it.
    if (!last.empty()) return "output after \"bestmove\": " + line;
    if (line.rfind("info", 0) == 0 && line.find(" pv ") != std::string::npos) {
      std::string problem = lineProblem(root, wordsAfter(line, "pv"));
      if (!problem.empty()) return "in \"" + line + "\": " + problem;
    }
  }
  if (last.empty()) return "no \"bestmove\" line";

  std::istringstream in(last);
  std::string word, best, ponderWord, ponder, extra;
  in >> word >> best >> ponderWord >> ponder >> extra;
  // Words that are absent stay empty: "bestmove e2e4" and "bestmove e2e4 ponder e7e5" pass, a bare
  // "ponder" or a fifth word does not.
  if (!extra.empty() || (!ponderWord.empty() && (ponderWord != "ponder" || ponder.empty())))
    return "malformed \"" + last + "\"";
  // Settled before the replay, because "(none)" is no move that could be replayed.
  if (LegalMoves(root).size() == 0)
    return best == "(none)" && ponderWord.empty() ? "" : "\"" + last + "\" without a legal move";
  std::vector<std::string> moves{best};
  // Replayed after the best move, so it must be a legal reply to it.
  if (!ponder.empty()) moves.push_back(ponder);
  std::string problem = lineProblem(root, moves);
  return problem.empty() ? "" : "in \"" + last + "\": " + problem;
}
