#pragma once
// The instruments: each adds one event into a stereo buffer at its own place. Levels are
// the event's velocity times the given gain; every noise source is seeded from the
// event's start frame, so a hit sounds the same wherever it is rendered.
#include "assets/music/music_dsp.h"
#include "assets/music/music_score.h"

namespace music {

// Sine body with a fast downward pitch sweep, a soft drive and a short click.
void addKick(Stereo& out, const Hit& hit, float gain);
// Two damped tones for the shell and band-passed noise for the wires.
void addSnare(Stereo& out, const Hit& hit, float gain);
// Three quick noise bursts and a short tail, band-passed around 1.2 kHz.
void addClap(Stereo& out, const Hit& hit, float gain);
// High-passed noise with a metallic square cluster; open hats ring longer.
void addHat(Stereo& out, const Hit& hit, float gain, bool open, float pan);
// A long, wide splash of bright noise.
void addCrash(Stereo& out, const Hit& hit, float gain);
// A low falling boom that marks the breakdown.
void addImpact(Stereo& out, const Hit& hit, float gain);
// Band-passed noise whose centre sweeps over the length (up for risers, down for falls).
void addSweep(Stereo& out, const Sweep& sweep, float gain);

// Saw and sub through a resonant low-pass whose cutoff follows `cutoff` plus a pluck
// envelope.
void addBass(Stereo& out, const Note& note, float gain, const Curve& cutoff);
// Three detuned saws per note spread across the stereo field, with a slow envelope;
// the pad bus filters them.
void addPad(Stereo& out, const Chord& chord, float gain);
// A short, bright pluck for the arpeggios; its filter opens with `cutoff`.
void addPluck(Stereo& out, const Note& note, float gain, const Curve& cutoff, float pan);
// Detuned saws and a sub square through an enveloped low-pass, with late vibrato.
void addLead(Stereo& out, const Note& note, float gain, const Curve& cutoff);
// A hollow, wavering sine voice for the breakdown.
void addEerie(Stereo& out, const Note& note, float gain);

}  // namespace music
