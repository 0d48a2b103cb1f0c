/*
 * Stores cues with their due times and marks them fired as polls reach them. The fired index links
 * a poll to the payload lookup, so the payload must be read before the next poll.
 */
#include "core/sysCueTrack.h"

#include <bit>

int64_t sysCuePayload::Due() const {
  const uint64_t low = words.at(kDueLow);
  const uint64_t high = words.at(kDueHigh);
  return static_cast<int64_t>((high << 32) | low);
}

void sysCuePayload::SetDue(int64_t llDue) {
  // Unsigned bits keep both halves exact for negative times as well: 0x100000005 becomes words 5
  // and 1.
  const uint64_t bits = static_cast<uint64_t>(llDue);
  words.at(kDueLow) = static_cast<uint32_t>(bits);
  words.at(kDueHigh) = static_cast<uint32_t>(bits >> 32);
}

int32_t sysCuePayload::Int(size_t word) const { return static_cast<int32_t>(words.at(word)); }

void sysCuePayload::SetInt(size_t word, int32_t value) { words.at(word) = static_cast<uint32_t>(value); }

float sysCuePayload::Float(size_t word) const { return std::bit_cast<float>(words.at(word)); }

void sysCuePayload::SetFloat(size_t word, float value) { words.at(word) = std::bit_cast<uint32_t>(value); }

void sysCueTrack::AddCue(const sysCuePayload& payload) {
  cues.push_back(sysCue{0, payload.Due(), payload});
}

bool sysCueTrack::Fire(int64_t llNow) {
  firedIndex = -1;
  for (size_t i = 0; i < cues.size(); ++i) {
    sysCue& cue = cues[i];
    // Cues that are overdue together fire on successive polls, by insertion order rather than due
    // time.
    if (cue.fired == 0 && cue.due <= llNow) {
      cue.fired = 1;
      firedIndex = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

const sysCuePayload* sysCueTrack::FiredPayload() const {
  if (firedIndex < 0 || static_cast<size_t>(firedIndex) >= cues.size()) return nullptr;
  // Points into the vector, so adding a cue may invalidate it.
  return &cues[static_cast<size_t>(firedIndex)].payload;
}
