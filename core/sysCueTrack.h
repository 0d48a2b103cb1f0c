#pragma once
// One-shot timed cues on the demo clock.
//
// A cue carries a payload of eight 32-bit words whose meaning belongs to the user of the
// track; words 2 (low) and 3 (high) always hold the cue's due time in demo milliseconds.
// Each poll fires at most one cue: the first, in insertion order, that is due and has not
// fired. A cue fires once per run; nothing resets it.
//
// A scene's payload, for example: word 4 camera index (int), word 5 speed (float),
// word 6 jump frame (int, −1 = no jump).
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sysTimer.h"

// Eight 32-bit words with typed access; word indices outside 0 … 7 throw
// std::out_of_range.
struct sysCuePayload {
  static constexpr size_t kWordCount = 8;
  static constexpr size_t kDueLow = 2;   // word of the due time's low half
  static constexpr size_t kDueHigh = 3;  // word of the due time's high half

  // The due time in words 2 and 3.
  int64_t Due() const;
  void SetDue(int64_t llDue);

  int32_t Int(size_t word) const;
  void SetInt(size_t word, int32_t value);
  // A word read or written as the bits of a single-precision float.
  float Float(size_t word) const;
  void SetFloat(size_t word, float value);

  std::array<uint32_t, kWordCount> words{};
};

// One cue: fired flag, due time, payload.
struct sysCue {
  uint8_t fired = 0;
  int64_t due = 0;
  sysCuePayload payload;
};

class sysCueTrack {
public:
  // Appends a cue, not yet fired, due at payload.Due().
  void AddCue(const sysCuePayload& payload);

  // Polls at the current demo time, g_pTimer->m_llElapsed.
  bool Fire() {
    assert(g_pTimer != nullptr);
    return Fire(g_pTimer->m_llElapsed);
  }

  // Polls at demo time llNow: the first cue with fired = 0 and due ≤ llNow is marked
  // fired and its index stored in firedIndex; true if one fired. firedIndex is −1 after a
  // poll that fired nothing.
  bool Fire(int64_t llNow);

  // The payload of the cue fired by the last poll, null when none fired.
  const sysCuePayload* FiredPayload() const;

  std::vector<sysCue> cues;  // in insertion order
  int32_t firedIndex = -1;   // cue fired by the last poll, −1 if none
};
