// Evaluation weights from the UCI options, and the king-danger table.
#pragma once

#include "board/types.h"

// Sets the weights for the engine playing colour `us` and rebuilds the
// king-danger table. Must not run while a search is in progress.
void readEvaluationOptions(Color us);
