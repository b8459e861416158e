// Specialised endgame knowledge: evaluation functions that replace the
// whole evaluation, and scaling functions that only decide how much of the
// endgame half to keep. Each object is made for one stronger side.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "board/position.h"

enum EndgameKind : int {
  MateLoneKing,
  KBNK,
  KPK,
  KRKP,
  KRKB,
  KRKN,
  KQKR,
  KQKP,
  KBBKN,
  KNNK,
  MinorsOnly,
  BishopAndPawns,
  QueenVsRookPawns,
  KRPKR,
  KRPPKRP,
  PawnsOnly,
  KBPKB,
  KBPPKB,
  KBPKN,
  KNPK,
  PawnVsPawn
};

// Kinds from BishopAndPawns on return a ScaleFactor (0..128, 255 = no
// decision); the others return a Value for the side to move.
constexpr bool isScalingKind(EndgameKind k) { return k >= BishopAndPawns; }

// Value and ScaleFactor are both int, so this one base serves both
// families; the registry keeps them apart by kind.
template <typename T>
struct EndgameBase {
  virtual ~EndgameBase() = default;
  virtual Color side() const = 0;
  virtual T rate(const Position& pos) const = 0;
};

template <typename T, EndgameKind K>
struct Endgame : EndgameBase<T> {
  constexpr explicit Endgame(Color c) : strongSide(c), weakSide(c ^ 1) {}
  Color side() const override { return strongSide; }
  T rate(const Position& pos) const override;

  Color strongSide, weakSide;
};

// Material key of a code such as "KBPKN" (White's pieces first).
Key codeToKey(const std::string& code);
// "KBPKN" -> "KNKBP".
std::string mirrorCode(const std::string& code);

class EndgameRegistry {
 public:
  EndgameRegistry();
  EndgameRegistry(const EndgameRegistry&) = delete;
  EndgameRegistry& operator=(const EndgameRegistry&) = delete;

  EndgameBase<Value>* findValue(Key key) const { return find(valueFns, key); }
  EndgameBase<ScaleFactor>* findScale(Key key) const { return find(scaleFns, key); }

 private:
  template <typename M>
  static typename M::mapped_type::pointer find(const M& map, Key key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
  }
  template <EndgameKind K>
  void add(const std::string& code);

  std::map<Key, std::unique_ptr<EndgameBase<Value>>> valueFns;
  std::map<Key, std::unique_ptr<EndgameBase<ScaleFactor>>> scaleFns;
};

// The generic functions chosen by rules of the material table, one object
// per strong side.
extern const Endgame<Value, MateLoneKing> MateLoneKingFns[2];
extern const Endgame<Value, MinorsOnly> MinorsOnlyFn;
extern const Endgame<ScaleFactor, BishopAndPawns> BishopAndPawnsFns[2];
extern const Endgame<ScaleFactor, QueenVsRookPawns> QueenVsRookPawnsFns[2];
extern const Endgame<ScaleFactor, PawnsOnly> PawnsOnlyFns[2];
extern const Endgame<ScaleFactor, PawnVsPawn> PawnVsPawnFns[2];
