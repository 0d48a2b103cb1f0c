#pragma once
// The arrangement of "moontide": every drum hit, note, chord and sweep with its time in
// seconds. 150 beats per minute: a beat is 0.4 s, a bar 1.6 s, each section 8 bars.
#include <vector>

namespace music {

constexpr double kBeat = 0.4;
constexpr double kBar = 4.0 * kBeat;
constexpr double kSixteenth = kBeat / 4.0;
constexpr double kPieceSeconds = 86.0;

// Section boundaries in seconds.
constexpr double kBuildStart = 12.8;
constexpr double kKickStart = 19.2;
constexpr double kDropStart = 25.6;
constexpr double kGrooveStart = 38.4;
constexpr double kPeakStart = 51.2;
constexpr double kBreakdownStart = 64.0;
constexpr double kOutroStart = 70.8;
// The outro's drums and bass stop here; the rest fades until kFadeEnd.
constexpr double kOutroDrumsEnd = 77.2;
constexpr double kFadeStart = 80.4;
constexpr double kFadeEnd = 84.4;

// A percussive event.
struct Hit {
  double t;
  float vel;
};

// A pitched event: start, held length (seconds), MIDI note number, velocity 0..1.
struct Note {
  double t;
  double len;
  float pitch;
  float vel;
};

// Several notes that start and stop together.
struct Chord {
  double t;
  double len;
  std::vector<float> pitches;
  float vel;
};

// A noise sweep over [t, t + len]; rising or falling.
struct Sweep {
  double t;
  double len;
  float vel;
  bool rising;
};

struct Score {
  std::vector<Hit> kick, snare, clap, hatClosed, hatOpen, crash, impact;
  std::vector<Sweep> sweeps;
  std::vector<Note> bass, arp, lead, eerie;
  std::vector<Chord> pads;
};

// The whole piece.
Score moontideScore();

}  // namespace music
