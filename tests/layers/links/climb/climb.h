#pragma once
// Reaches a neighbour's header past the staged include roots.
#include "../low/low.h"
