#include "core/sysRandom.h"

namespace {
// The runtime's initial state is 1 when nothing has seeded it.
uint32_t g_uRandState = 1;
}  // namespace

void sysSrand(uint32_t seed) { g_uRandState = seed; }

uint32_t sysRandState() { return g_uRandState; }

int sysRand() {
  // Unsigned arithmetic wraps mod 2^32 as the sequence requires.
  g_uRandState = g_uRandState * 214013u + 2531011u;
  return static_cast<int>((g_uRandState >> 16) & 0x7FFFu);
}
