// Working storage of one evaluation call, shared by its parts.
#pragma once

#include "board/types.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/weights.h"

// A piece with little room, kept for the endgame trapped-piece test.
struct LowMobilityRecord {
  Bitboard attacks;  // empty marks the end of the list
  PieceType type;
  Color color;
  Square square;
  int mobility;
};

struct EvalScratch {
  const EvalWeights* weights;
  MaterialInfo* material;
  PawnInfo* pawns;
  // [colour][piece type]; index 0 = by any piece of the colour.
  Bitboard attacks[2][8];
  LowMobilityRecord lowMobility[16];
  LowMobilityRecord* lowMobilityEnd;
  // King attacks made by each colour on the enemy king.
  Bitboard kingArea[2];
  int attackerCount[2];
  int attackerWeight[2];
  int adjacentHits[2];
  Value margins[2];
};
