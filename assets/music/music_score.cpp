#include "assets/music/music_score.h"

#include <array>
#include <cstddef>

namespace music {

namespace {

double beat(double b) { return b * kBeat; }

// A chord progression: four chords of two bars each, with the bass root of each.
struct Progression {
  std::array<std::vector<float>, 4> chords;
  std::array<float, 4> roots;
};

// The theme: A minor, F, C, G.
const Progression kTheme = {
    {{{57, 60, 64, 67}, {53, 57, 60, 64}, {55, 60, 64, 67}, {55, 59, 62, 67}}},
    {45, 41, 48, 43}};
// The groove's new chords: D minor 7, B-flat major 7, F major 7, E7 (the dominant
// pulls back to A minor for the peak).
const Progression kGrooveChords = {
    {{{53, 57, 60, 62}, {53, 57, 58, 62}, {53, 57, 60, 64}, {52, 56, 59, 62}}},
    {38, 46, 41, 40}};

// The hook, one two-bar phrase per theme chord: start and length in sixteenths, note.
struct HookNote {
  int start, len;
  float pitch;
};
const std::array<std::vector<HookNote>, 4> kHook = {{
    {{0, 2, 76}, {3, 1, 76}, {4, 2, 74}, {6, 2, 72}, {8, 3, 74}, {11, 5, 76},
     {16, 2, 69}, {18, 2, 72}, {20, 2, 76}, {22, 4, 79}, {26, 6, 76}},
    {{0, 2, 77}, {3, 1, 77}, {4, 2, 76}, {6, 2, 72}, {8, 3, 76}, {11, 5, 77},
     {16, 4, 81}, {20, 2, 79}, {22, 2, 77}, {24, 8, 76}},
    {{0, 2, 76}, {3, 1, 76}, {4, 2, 74}, {6, 2, 72}, {8, 3, 74}, {11, 5, 76},
     {16, 2, 79}, {18, 2, 76}, {20, 2, 72}, {22, 4, 74}, {26, 6, 72}},
    {{0, 2, 74}, {3, 1, 74}, {4, 2, 71}, {6, 2, 67}, {8, 3, 71}, {11, 5, 74},
     {16, 2, 76}, {18, 2, 74}, {20, 2, 71}, {22, 2, 74}, {24, 8, 76}},
}};

// Sixteen sixteenths of arpeggio over a chord: up through the chord an octave up, then
// back down, so the line climbs and falls once per bar.
constexpr std::array<int, 16> kArpShape = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 2, 3};

float arpPitch(const std::vector<float>& chord, int step) {
  const int i = kArpShape[static_cast<std::size_t>(step % 16)];
  const int n = static_cast<int>(chord.size());
  return chord[static_cast<std::size_t>(i % n)] + 12.0f * static_cast<float>(i / n) + 12.0f;
}

// Pads of a progression from beat `first`, one chord per eight beats.
void addPads(Score& s, const Progression& p, double first, float vel) {
  for (int c = 0; c < 4; ++c) {
    s.pads.push_back({beat(first + 8.0 * c), beat(8.0), p.chords[c], vel});
  }
}

// The hook over the theme from beat `first`, transposed by `shift` semitones.
void addHook(Score& s, double first, float vel, float shift) {
  for (int phrase = 0; phrase < 4; ++phrase) {
    for (const HookNote& n : kHook[phrase]) {
      const double t = beat(first + 8.0 * phrase) + n.start * kSixteenth;
      s.lead.push_back({t, n.len * kSixteenth * 0.92, n.pitch + shift, vel});
    }
  }
}

// Arpeggio notes over [firstBeat, lastBeat), `perBeat` notes per beat.
void addArp(Score& s, const Progression& p, int chordStart, int firstBeat, int lastBeat,
            int perBeat, float vel) {
  for (int b = firstBeat; b < lastBeat; ++b) {
    for (int k = 0; k < perBeat; ++k) {
      const double t = beat(b) + k * kBeat / perBeat;
      const int chord = ((b - chordStart) / 8) % 4;
      const int step = (b - chordStart) * perBeat + k;
      s.arp.push_back({t, kBeat / perBeat * 0.8, arpPitch(p.chords[chord], step), vel});
    }
  }
}

// Rolling bass: the three sixteenths after each kick, so kick and bass never overlap.
void addRollingBass(Score& s, const Progression& p, int chordStart, int firstBeat,
                    int lastBeat, float vel) {
  for (int b = firstBeat; b < lastBeat; ++b) {
    const float root = p.roots[((b - chordStart) / 8) % 4];
    for (int k = 1; k < 4; ++k) {
      // The last sixteenth of every other beat jumps an octave for motion.
      const float pitch = (k == 3 && b % 2 == 1) ? root + 12.0f : root;
      s.bass.push_back({beat(b) + k * kSixteenth, kSixteenth * 0.75, pitch, vel});
    }
  }
}

// A half-bar snare fill of sixteenths that swells into the next section at `endBeat`.
void addFill(Score& s, int endBeat) {
  for (int i = 0; i < 8; ++i) {
    s.snare.push_back({beat(endBeat - 2) + i * kSixteenth, 0.3f + 0.07f * static_cast<float>(i)});
  }
  s.sweeps.push_back({beat(endBeat - 4), kBar, 0.3f, true});
}

void addKicks(Score& s, int firstBeat, int lastBeat, float vel) {
  for (int b = firstBeat; b < lastBeat; ++b) s.kick.push_back({beat(b), vel});
}

// Closed hats on every off-beat eighth, softer ones on the in-between sixteenths.
void addHats(Score& s, int firstBeat, int lastBeat, float vel, float ghost) {
  for (int b = firstBeat; b < lastBeat; ++b) {
    s.hatClosed.push_back({beat(b) + 2 * kSixteenth, vel});
    if (ghost > 0.0f) {
      s.hatClosed.push_back({beat(b) + kSixteenth, ghost});
      s.hatClosed.push_back({beat(b) + 3 * kSixteenth, ghost});
    }
  }
}

// Snare on beats 2 and 4 of each bar (counted from `barStart`).
void addBackbeat(Score& s, int barStart, int firstBeat, int lastBeat, float vel) {
  for (int b = firstBeat; b < lastBeat; ++b) {
    if ((b - barStart) % 2 == 1) s.snare.push_back({beat(b), vel});
  }
}

void intro(Score& s) {
  addPads(s, kTheme, 0, 0.9f);
  // The slow arpeggio enters after the first two bars, eighths, getting louder.
  for (int b = 8; b < 32; ++b) {
    for (int k = 0; k < 2; ++k) {
      const int chord = b / 8;
      const float vel = 0.7f + 0.5f * static_cast<float>(b - 8) / 24.0f;
      s.arp.push_back({beat(b) + k * 2 * kSixteenth, 0.16,
                       arpPitch(kTheme.chords[chord], (b * 2 + k) % 16), vel});
    }
  }
  s.sweeps.push_back({kBuildStart - kBar, kBar, 0.35f, true});
}

void build(Score& s) {
  addPads(s, kTheme, 32, 0.9f);
  // The bass enters on the off-beat eighths, then rolls once the kick arrives.
  for (int b = 32; b < 48; ++b) {
    s.bass.push_back({beat(b) + 2 * kSixteenth, kSixteenth * 1.6,
                      kTheme.roots[((b - 32) / 8) % 4], 0.8f});
  }
  addRollingBass(s, kTheme, 32, 48, 64, 0.9f);
  for (int b = 48; b < 64; ++b) s.kick.push_back({beat(b), 0.85f + 0.15f * (b - 48) / 15.0f});
  addHats(s, 56, 64, 0.5f, 0.0f);
  addArp(s, kTheme, 32, 32, 48, 2, 0.8f);
  addArp(s, kTheme, 32, 48, 64, 4, 0.7f);
  // Snare build: eighths, then sixteenths, getting louder into the drop.
  for (int i = 0; i < 8; ++i) s.snare.push_back({beat(56) + i * 2 * kSixteenth, 0.2f + 0.02f * i});
  for (int i = 0; i < 16; ++i) s.snare.push_back({beat(60) + i * kSixteenth, 0.4f + 0.035f * i});
  s.sweeps.push_back({kDropStart - 2 * kBar, 2 * kBar, 0.6f, true});
}

void drop(Score& s) {
  s.crash.push_back({kDropStart, 0.9f});
  addKicks(s, 64, 96, 1.0f);
  addBackbeat(s, 64, 64, 96, 0.85f);
  addHats(s, 64, 96, 0.7f, 0.25f);
  addRollingBass(s, kTheme, 64, 64, 96, 1.0f);
  addPads(s, kTheme, 64, 0.6f);
  addHook(s, 64, 1.0f, 0.0f);
  addFill(s, 96);
}

// The groove's drums repeat every half bar (two beats, 800 ms): an accented kick with a
// low boom on its first beat, a clap with the second, an open hat between them.
void groove(Score& s) {
  s.crash.push_back({kGrooveStart, 0.7f});
  addPads(s, kGrooveChords, 96, 0.85f);
  for (int b = 96; b < 128; ++b) {
    const bool first = (b - 96) % 2 == 0;
    s.kick.push_back({beat(b), first ? 1.0f : 0.9f});
    if (!first) s.clap.push_back({beat(b), 0.9f});
    if (first) {
      s.hatClosed.push_back({beat(b) + 2 * kSixteenth, 0.65f});
    } else {
      s.hatOpen.push_back({beat(b) + 2 * kSixteenth, 0.55f});
    }
    s.hatClosed.push_back({beat(b) + kSixteenth, 0.22f});
    s.hatClosed.push_back({beat(b) + 3 * kSixteenth, 0.3f});
    const float root = kGrooveChords.roots[((b - 96) / 8) % 4];
    // Bass answers the half bar: two off-beat stabs, then an octave pickup.
    s.bass.push_back({beat(b) + 2 * kSixteenth, kSixteenth * 0.8, root, 1.0f});
    s.bass.push_back({beat(b) + 3 * kSixteenth, kSixteenth * 0.7, first ? root : root + 12.0f,
                      0.85f});
  }
  addArp(s, kGrooveChords, 96, 96, 128, 4, 0.75f);
  addFill(s, 128);
}

void peak(Score& s) {
  s.crash.push_back({kPeakStart, 1.0f});
  for (int b = 128; b < 160; ++b) {
    const bool first = (b - 128) % 2 == 0;
    s.kick.push_back({beat(b), first ? 1.0f : 0.93f});
    if (!first) s.hatOpen.push_back({beat(b) + 2 * kSixteenth, 0.5f});
  }
  addBackbeat(s, 128, 128, 160, 0.9f);
  for (int b = 129; b < 160; b += 2) s.clap.push_back({beat(b), 0.6f});
  addHats(s, 128, 160, 0.7f, 0.3f);
  addRollingBass(s, kTheme, 128, 128, 160, 1.0f);
  addPads(s, kTheme, 128, 0.8f);
  addHook(s, 128, 1.0f, 0.0f);
  addHook(s, 128, 0.45f, 12.0f);
  addArp(s, kTheme, 128, 128, 160, 4, 0.55f);
  s.sweeps.push_back({kBreakdownStart - kBar, kBar, 0.3f, true});
}

void breakdown(Score& s) {
  s.impact.push_back({kBreakdownStart, 0.9f});
  s.sweeps.push_back({kBreakdownStart, 2.4, 0.45f, false});
  const std::array<std::vector<float>, 4> chords = {
      kGrooveChords.chords[2], kGrooveChords.chords[0], kGrooveChords.chords[1],
      kGrooveChords.chords[3]};
  const std::array<double, 5> at = {160, 164, 168, 172, 177};
  for (std::size_t c = 0; c < 4; ++c) {
    s.pads.push_back({beat(at[c]), beat(at[c + 1] - at[c]), chords[c], 0.9f});
  }
  const std::array<Note, 5> line = {{{beat(160), beat(4), 76, 0.8f},
                                     {beat(164), beat(2), 77, 0.8f},
                                     {beat(166), beat(2), 76, 0.8f},
                                     {beat(168), beat(4), 74, 0.8f},
                                     {beat(172), beat(5), 68, 0.9f}}};
  for (const Note& n : line) s.eerie.push_back(n);
  addKicks(s, 173, 177, 0.95f);
  s.sweeps.push_back({beat(173), kBar, 0.45f, true});
}

// The theme once more from beat 177; drums and bass leave after four bars, the rest
// fades under the closing titles.
void outro(Score& s) {
  s.crash.push_back({kOutroStart, 0.8f});
  addKicks(s, 177, 193, 0.95f);
  addBackbeat(s, 177, 177, 193, 0.6f);
  addHats(s, 177, 193, 0.55f, 0.2f);
  addRollingBass(s, kTheme, 177, 177, 193, 0.85f);
  addPads(s, kTheme, 177, 0.85f);
  addHook(s, 177, 0.8f, 0.0f);
  addArp(s, kTheme, 177, 193, 209, 2, 0.6f);
}

}  // namespace

Score moontideScore() {
  Score s;
  intro(s);
  build(s);
  drop(s);
  groove(s);
  peak(s);
  breakdown(s);
  outro(s);
  return s;
}

}  // namespace music
