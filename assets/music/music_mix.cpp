/*
 * Sums every event of a score into eight buses of equal length, then folds those into one master
 * buffer. The order of steps carries meaning: the pads are filtered before they are ducked, and
 * ducking precedes the sends, so echoes and hall inherit the pumping. The echoes also feed the
 * hall. The fade acts on the finished sum, tails included, and the limiter runs last.
 */
#include "assets/music/music_mix.h"

#include <algorithm>

#include "assets/music/music_effects.h"
#include "assets/music/music_instruments.h"

namespace music {

namespace {

// Filter automation of the buses, in Hz over the piece: shut in the intro, opening
// through the build, widest in the peak, closing again in the outro. The pads step back
// in level as the drums arrive.
const Curve kPadCutoff = {{0.0, 600.0f},   {12.8, 1200.0f},  {19.2, 1300.0f}, {25.6, 2600.0f},
                          {38.4, 2000.0f}, {51.2, 3200.0f}, {64.0, 1100.0f}, {70.8, 1800.0f},
                          {84.0, 500.0f}};
const Curve kPadLevel = {{0.0, 1.8f},  {12.8, 1.8f},  {19.2, 1.5f}, {25.6, 0.8f}, {38.4, 0.95f},
                         {64.0, 1.0f}, {70.8, 0.9f}};
const Curve kBassCutoff = {{12.8, 160.0f}, {25.6, 700.0f}, {38.4, 600.0f},
                           {51.2, 850.0f}, {64.0, 500.0f}, {77.2, 400.0f}};
const Curve kArpCutoff = {{0.0, 500.0f},   {12.8, 1000.0f}, {25.6, 2500.0f},
                          {51.2, 3500.0f}, {64.0, 1500.0f}, {84.0, 700.0f}};
const Curve kLeadCutoff = {{25.6, 1700.0f}, {51.2, 2300.0f}, {70.8, 1500.0f}, {84.0, 800.0f}};
// The master fade of the outro, as a gain; zero well before the end of the file.
const Curve kMasterFade = {{kFadeStart, 1.0f}, {kFadeEnd - 2.0, 0.35f}, {kFadeEnd, 0.05f},
                           {kFadeEnd + 0.8, 0.0f}};

// Adds to what `to` already holds. The loop follows `to`, so `from` must have at least as many
// frames.
void addScaled(Stereo& to, const Stereo& from, float gain) {
  for (size_t f = 0; f < to.frames(); ++f) {
    to.l[f] += from.l[f] * gain;
    to.r[f] += from.r[f] * gain;
  }
}

// Takes the louder channel of each frame. The strict comparison keeps the earliest of equal peaks,
// and silence leaves `stats` at its zeros.
void findPeak(const Stereo& s, MixStats& stats) {
  for (size_t f = 0; f < s.frames(); ++f) {
    const float p = std::max(std::fabs(s.l[f]), std::fabs(s.r[f]));
    if (p > stats.peakBeforeLimiter) {
      stats.peakBeforeLimiter = p;
      stats.peakSeconds = static_cast<double>(f) / kSampleRate;
    }
  }
}

// The pads' resonant low-pass runs on the whole bus, so all chords share one sweep.
void filterPads(Stereo& pads) {
  // One filter per channel, since each carries its own state from sample to sample.
  Svf fl, fr;
  constexpr size_t kControl = 64;
  for (size_t f = 0; f < pads.frames(); ++f) {
    // Curves are read once per 64 frames, about 1.5 ms at 44.1 kHz, instead of for every sample.
    if (f % kControl == 0) {
      const double t = static_cast<double>(f) / kSampleRate;
      const float hz = kPadCutoff.at(t);
      fl.set(hz, 2.4f);
      fr.set(hz, 2.4f);
      const float level = kPadLevel.at(t);
      // Scales the block ahead before the filter below reads it, each sample exactly once; the
      // minimum stops a short last block at the end of the buffer.
      for (size_t g = f; g < std::min(pads.frames(), f + kControl); ++g) {
        pads.l[g] *= level;
        pads.r[g] *= level;
      }
    }
    pads.l[f] = fl.process(pads.l[f]).lp;
    pads.r[f] = fr.process(pads.r[f]).lp;
  }
}

}  // namespace

Stereo mixScore(const Score& score, double seconds, MixStats* stats) {
  const size_t n = toFrame(seconds);
  Stereo drums(n), room(n), bass(n), pads(n), arp(n), lead(n), eerie(n), fx(n);

  for (const Hit& h : score.kick) addKick(drums, h, 1.1f);
  for (const Hit& h : score.snare) addSnare(room, h, 0.24f);
  for (const Hit& h : score.clap) addClap(room, h, 0.26f);
  int side = 0;
  // Pan alternates by list position, not time. Eight hats precede the drop, so its first beat gets
  // 0.42 for the off-beat, then 0.62 and 0.42 for the ghosts before and after it.
  for (const Hit& h : score.hatClosed) addHat(drums, h, 0.15f, false, (side++ % 2) ? 0.62f : 0.42f);
  for (const Hit& h : score.hatOpen) addHat(drums, h, 0.12f, true, 0.58f);
  for (const Hit& h : score.crash) addCrash(room, h, 0.1f);
  for (const Hit& h : score.impact) addImpact(room, h, 0.5f);
  for (const Sweep& s : score.sweeps) addSweep(fx, s, 0.22f);
  for (const Note& note : score.bass) addBass(bass, note, 0.27f, kBassCutoff);
  for (const Chord& c : score.pads) addPad(pads, c, 0.065f);
  // Restarting the count puts the first arpeggio note at 0.7 however many hats there were.
  side = 0;
  for (const Note& note : score.arp) addPluck(arp, note, 0.13f, kArpCutoff, (side++ % 2) ? 0.3f : 0.7f);
  for (const Note& note : score.lead) addLead(lead, note, 0.19f, kLeadCutoff);
  for (const Note& note : score.eerie) addEerie(eerie, note, 0.2f);

  filterPads(pads);

  // Everything but the drums pumps with the kick, which keeps the low end the kick's.
  std::vector<double> kicks;
  // Ducking follows the score's kick times, so it does not depend on the level of the drum bus.
  for (const Hit& h : score.kick) kicks.push_back(h.t);
  duck(bass, kicks, 0.85f, 0.08f);
  duck(pads, kicks, 0.55f, 0.14f);
  duck(arp, kicks, 0.4f, 0.12f);
  duck(lead, kicks, 0.35f, 0.12f);

  Stereo delaySend(n);
  addScaled(delaySend, arp, 0.55f);
  addScaled(delaySend, lead, 0.35f);
  addScaled(delaySend, eerie, 0.4f);
  const Stereo echoes = pingPongDelay(delaySend, {0.3, 0.42f, 3200.0f});

  // Drums and bass have no send here and stay dry.
  Stereo reverbSend(n);
  addScaled(reverbSend, pads, 0.4f);
  addScaled(reverbSend, room, 0.35f);
  addScaled(reverbSend, lead, 0.3f);
  addScaled(reverbSend, arp, 0.25f);
  addScaled(reverbSend, eerie, 0.9f);
  addScaled(reverbSend, fx, 0.4f);
  addScaled(reverbSend, echoes, 0.3f);
  const Stereo hall = reverb(reverbSend, {0.88f, 0.4f, 1.0f});

  // Buses enter at unity because their balance was set by the gains above; only the echo and hall
  // returns are scaled.
  Stereo master(n);
  addScaled(master, drums, 1.0f);
  addScaled(master, room, 1.0f);
  addScaled(master, bass, 1.0f);
  addScaled(master, pads, 1.0f);
  addScaled(master, arp, 1.0f);
  addScaled(master, lead, 1.0f);
  addScaled(master, eerie, 1.0f);
  addScaled(master, fx, 1.0f);
  addScaled(master, echoes, 0.45f);
  addScaled(master, hall, 0.5f);

  // Frames before 80.4 s stay untouched, and a shorter buffer skips the loop.
  for (size_t f = toFrame(kFadeStart); f < n; ++f) {
    const float g = kMasterFade.at(static_cast<double>(f) / kSampleRate);
    master.l[f] *= g;
    master.r[f] *= g;
  }

  MixStats local;
  // Must precede limit, which changes `master` in place.
  findPeak(master, local);
  local.deepestLimiterGain = limit(master, kCeiling, 0.0015, 0.06);
  if (stats) *stats = local;
  return master;
}

}  // namespace music
