#pragma once
// The program's pseudo-random generator, with the classic C runtime sequence:
// state = state × 214013 + 2531011 (mod 2^32), result = (state >> 16) & 0x7FFF.
// One process-wide state; single-threaded use.
#include <cstdint>

// Largest value sysRand returns.
constexpr int SYS_RAND_MAX = 32767;

// Sets the generator's state to seed (the demo seeds once with 1337).
void sysSrand(uint32_t seed);

// The generator's state: sysSrand of it later puts the sequence back where it was.
uint32_t sysRandState();

// Next value, 0 … SYS_RAND_MAX.
int sysRand();
