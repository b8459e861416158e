// What the evaluation needs to know from the material alone, cached per
// thread by material key: imbalance, game phase, space multiplier and the
// endgame knowledge that applies.
#pragma once

#include <memory>

#include "board/position.h"
#include "eval/endgame.h"
#include "eval/hash_table.h"

struct MaterialInfo {
  Key key;
  int16_t imbalance;
  uint8_t defaultScale[2];
  const EndgameBase<Value>* evalFn;
  const EndgameBase<ScaleFactor>* scaleFn[2];
  int32_t spaceFactor;
  Phase phase;

  ScaleFactor scaleFor(const Position& pos, Color c) const {
    if (scaleFn[c]) {
      ScaleFactor sf = scaleFn[c]->rate(pos);
      if (sf != ScaleNone) return sf;
    }
    return defaultScale[c];
  }
};
static_assert(sizeof(MaterialInfo) == 48);

class MaterialInfoTable : public SimpleHash<MaterialInfo, 8192> {
 public:
  // Allocates the entries and builds the registry, each only once.
  void init();
  MaterialInfo* probe(const Position& pos) const {
    MaterialInfo* e = slot(pos.materialKey());
    if (e->key != pos.materialKey()) fill(e, pos);
    return e;
  }
  static Phase gamePhase(const Position& pos);

  ~MaterialInfoTable() override { registry.reset(); }

 private:
  void fill(MaterialInfo* e, const Position& pos) const;
  std::unique_ptr<EndgameRegistry> registry;
};

// Exposed for tests: the imbalance polynomial of one side.
int imbalanceOf(const int own[6], const int other[6]);
