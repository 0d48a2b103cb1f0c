/*
 * Turns notes and hits into sound by adding samples onto a stereo buffer that the voices share, so
 * sounds overlap freely. Each function converts its start time to a frame, gets a clipped end from
 * endFrame and runs one loop over that span, multiplying a source by envelopes, gain and velocity.
 * Oscillators, filters and envelopes are local to the call, so nothing carries over between
 * sounds. Noise is seeded from the start time, which keeps renders repeatable.
 */
#include "assets/music/music_instruments.h"

#include <algorithm>

namespace music {

namespace {

// Filter coefficients cost a tan(); moving cutoffs are updated every this many frames,
// far faster than any sweep in the piece can be heard to step.
constexpr size_t kControlFrames = 32;

// The salt separates sounds that start on the same frame: a kick and a snare at one time still get
// different noise. The products wrap at 32 bits by design of unsigned arithmetic.
uint32_t seedFor(double t, uint32_t salt) {
  // Any fixed mix of the start frame and the instrument works; this one spreads bits.
  uint32_t x = static_cast<uint32_t>(toFrame(t)) * 2654435761u ^ salt * 2246822519u;
  x ^= x >> 15;
  // Setting the lowest bit keeps the seed from being zero, a state xorshift cannot leave.
  return x | 1u;
}

// Adds a mono sample at frame f with a constant-power pan, if f is inside the buffer.
inline void put(Stereo& out, size_t f, float v, float gl, float gr) {
  out.l[f] += v * gl;
  out.r[f] += v * gr;
}

// The voices' loops rely on this bound to stay inside the buffer. In a buffer of 3792600 frames, a
// 0.36 s sound (15876 frames) starting at 3790000 ends at 3792600 instead of 3805876. A start
// beyond the buffer gives an end below it, so the loop does not run.
size_t endFrame(const Stereo& out, size_t start, double seconds) {
  return std::min(out.frames(), start + toFrame(seconds));
}

// Six square waves at inharmonic ratios: the metallic core shared by hats and crash.
class Metal {
public:
  float next() {
    constexpr float kHz[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
    float v = 0.0f;
    // Every call advances all six oscillators by one frame, so call it once per output frame and
    // reuse the result. Their differing start phases keep the edges from coinciding at the onset.
    for (int i = 0; i < 6; ++i) v += m_osc[i].square(kHz[i] * 2.0f);
    return v * (1.0f / 6.0f);
  }

private:
  Oscillator m_osc[6] = {Oscillator(0.0f),  Oscillator(0.31f), Oscillator(0.57f),
                         Oscillator(0.13f), Oscillator(0.79f), Oscillator(0.42f)};
};

}  // namespace

// A sine whose pitch drops quickly, driven into tanh for weight, with a very short burst of
// filtered noise as the click.
void addKick(Stereo& out, const Hit& hit, float gain) {
  const size_t start = toFrame(hit.t);
  const size_t end = endFrame(out, start, 0.36);
  Noise noise(seedFor(hit.t, 1));
  Svf clickFilter;
  clickFilter.set(3000.0f, 0.7f);
  float phase = 0.0f;
  const float ampCoef = std::exp(-1.0f / (0.11f * kSampleRate));
  const float pitchCoef = std::exp(-1.0f / (0.030f * kSampleRate));
  const float clickCoef = std::exp(-1.0f / (0.0025f * kSampleRate));
  float amp = 1.0f, pitchEnv = 1.0f, click = 1.0f;
  const float drive = 1.8f;
  // Dividing by tanh(1.8), about 0.947, brings the saturated sine back to a full swing of 1.
  const float norm = 1.0f / std::tanh(drive);
  for (size_t f = start; f < end; ++f) {
    const size_t i = f - start;
    // Starts at 196 Hz and settles towards 46 Hz; after 30 ms it is at about 46 + 150 / e = 101
    // Hz. The phase is accumulated, so the changing pitch causes no jumps in the wave.
    const float hz = 46.0f + 150.0f * pitchEnv;
    phase += hz / kSampleRate;
    if (phase >= 1.0f) phase -= 1.0f;
    float v = std::tanh(drive * std::sin(kTwoPi * phase)) * norm * amp;
    v += 0.25f * click * clickFilter.process(noise.next()).bp;
    // A 1 ms fade-in avoids a step at the start, a 30 ms fade-out at the end.
    const float in = std::min(1.0f, static_cast<float>(i) / 44.0f);
    // After 0.36 s the amplitude is still about 0.04, so stopping there without the fade would
    // click. The fade counts back from the clipped end and therefore also works at the end of the
    // buffer.
    const float outFade = std::min(1.0f, static_cast<float>(end - f) / (0.03f * kSampleRate));
    v *= in * outFade * gain * hit.vel;
    put(out, f, v, 0.7071f, 0.7071f);
    amp *= ampCoef;
    pitchEnv *= pitchCoef;
    click *= clickCoef;
  }
}

void addSnare(Stereo& out, const Hit& hit, float gain) {
  const size_t start = toFrame(hit.t);
  const size_t end = endFrame(out, start, 0.6);
  Noise noise(seedFor(hit.t, 2));
  Svf band, high;
  band.set(2800.0f, 0.6f);
  high.set(900.0f, 0.7f);
  // The second tone starts a quarter turn in, at its peak, which adds an edge to the onset.
  Oscillator tone1, tone2(0.25f);
  const float toneCoef = std::exp(-1.0f / (0.045f * kSampleRate));
  const float noiseCoef = std::exp(-1.0f / (0.085f * kSampleRate));
  float toneEnv = 1.0f, noiseEnv = 1.0f;
  for (size_t f = start; f < end; ++f) {
    const float tone = 0.55f * tone1.sine(185.0f) + 0.3f * tone2.sine(330.0f);
    const float n = noise.next();
    // One noise sample feeds both filters: the band-pass gives the body of the wires, the
    // high-pass their brightness.
    const float wires = band.process(n).bp * 1.4f + 0.6f * high.process(n).hp;
    const float v = (tone * toneEnv + wires * noiseEnv) * gain * hit.vel;
    put(out, f, v, 0.7071f, 0.7071f);
    // Both envelopes are below 0.001 after 0.6 s, so no closing fade is needed.
    toneEnv *= toneCoef;
    noiseEnv *= noiseCoef;
  }
}

void addClap(Stereo& out, const Hit& hit, float gain) {
  const size_t start = toFrame(hit.t);
  const size_t end = endFrame(out, start, 0.6);
  Noise noise(seedFor(hit.t, 3));
  Svf band;
  band.set(1200.0f, 1.4f);
  const float burstCoef = std::exp(-1.0f / (0.005f * kSampleRate));
  const float tailCoef = std::exp(-1.0f / (0.09f * kSampleRate));
  const size_t gap = toFrame(0.009);
  float tail = 1.0f;
  for (size_t f = start; f < end; ++f) {
    const size_t i = f - start;
    float env;
    // Three short bursts imitate several hands. With a gap of 397 frames, the envelope jumps back
    // to 1 at frames 0, 397 and 794, falling to about 0.17 before each restart; the long tail
    // starts at frame 1191.
    if (i < 3 * gap) {
      env = std::pow(burstCoef, static_cast<float>(i % gap));
    } else {
      env = tail;
      tail *= tailCoef;
    }
    const float v = band.process(noise.next()).bp * 2.2f * env * gain * hit.vel;
    // Slightly right of centre; the squares of the two gains still sum to about 1.
    put(out, f, v, 0.66f, 0.75f);
  }
}

void addHat(Stereo& out, const Hit& hit, float gain, bool open, float pan) {
  const size_t start = toFrame(hit.t);
  const float decay = open ? 0.20f : 0.032f;
  // Seven time constants bring the envelope to about 0.001, so the sound can simply stop: 0.224 s
  // closed, 1.4 s open.
  const size_t end = endFrame(out, start, decay * 7.0);
  Noise noise(seedFor(hit.t, open ? 5u : 4u));
  Metal metal;
  Svf high, band;
  high.set(7500.0f, 0.8f);
  band.set(10000.0f, 1.0f);
  const float coef = std::exp(-1.0f / (decay * kSampleRate));
  float env = 1.0f;
  const auto [gl, gr] = panGains(pan);
  for (size_t f = start; f < end; ++f) {
    const float raw = 0.7f * noise.next() + 0.6f * metal.next();
    const float v = (high.process(raw).hp + 0.5f * band.process(raw).bp) * env * gain * hit.vel;
    put(out, f, v, gl, gr);
    env *= coef;
  }
}

void addCrash(Stereo& out, const Hit& hit, float gain) {
  const size_t start = toFrame(hit.t);
  const size_t end = endFrame(out, start, 3.0);
  Noise noiseL(seedFor(hit.t, 6)), noiseR(seedFor(hit.t, 7));
  Metal metal;
  Svf highL, highR;
  highL.set(5000.0f, 0.7f);
  highR.set(5200.0f, 0.7f);
  const float coef = std::exp(-1.0f / (0.55f * kSampleRate));
  float env = 1.0f;
  for (size_t f = start; f < end; ++f) {
    // The metal part is computed once and shared by both channels, while each has its own noise
    // and cutoff. That gives width around a common centre.
    const float m = 0.4f * metal.next();
    // The envelope is still about 0.004 after 3 s; this fade takes the last 0.2 s to silence.
    const float fade = std::min(1.0f, static_cast<float>(end - f) / (0.2f * kSampleRate));
    const float k = env * fade * gain * hit.vel;
    out.l[f] += highL.process(noiseL.next() + m).hp * k;
    out.r[f] += highR.process(noiseR.next() + m).hp * k;
    env *= coef;
  }
}

void addImpact(Stereo& out, const Hit& hit, float gain) {
  const size_t start = toFrame(hit.t);
  const size_t end = endFrame(out, start, 3.0);
  Noise noise(seedFor(hit.t, 8));
  Svf low;
  low.set(400.0f, 0.7f);
  Oscillator body;
  const float coef = std::exp(-1.0f / (0.7f * kSampleRate));
  const float pitchCoef = std::exp(-1.0f / (0.5f * kSampleRate));
  float env = 1.0f, pitchEnv = 1.0f;
  for (size_t f = start; f < end; ++f) {
    const float i = static_cast<float>(f - start);
    // A 2 ms fade-in hides the step where the noise and the body begin.
    const float in = std::min(1.0f, i / 88.0f);
    const float fade = std::min(1.0f, static_cast<float>(end - f) / (0.3f * kSampleRate));
    // The body falls from 94 Hz towards 34 Hz, reaching about 56 Hz after half a second, over a
    // low rumble of filtered noise.
    const float v = (body.sine(34.0f + 60.0f * pitchEnv) + 0.5f * low.process(noise.next()).lp) *
                    env * in * fade * gain * hit.vel;
    put(out, f, v, 0.7071f, 0.7071f);
    env *= coef;
    pitchEnv *= pitchCoef;
  }
}

void addSweep(Stereo& out, const Sweep& sweep, float gain) {
  const size_t start = toFrame(sweep.t);
  const size_t end = endFrame(out, start, sweep.len);
  Noise noiseL(seedFor(sweep.t, 9)), noiseR(seedFor(sweep.t, 10));
  Svf bandL, bandR;
  // Taken from the clipped end, so a sweep cut short by the buffer runs through its whole range in
  // the time left.
  const float len = static_cast<float>(end - start);
  for (size_t f = start; f < end; ++f) {
    const float x = static_cast<float>(f - start) / len;  // 0 .. 1 over the sweep
    const float pos = sweep.rising ? x : 1.0f - x;
    if ((f - start) % kControlFrames == 0) {
      // Exponential, so equal times cover equal musical intervals: halfway is 250 * sqrt(40),
      // about 1581 Hz.
      const float hz = 250.0f * std::pow(40.0f, pos);  // 250 Hz .. 10 kHz
      bandL.set(hz, 2.5f);
      bandR.set(hz * 1.05f, 2.5f);
    }
    // Risers swell towards their end and cut off; falls start loud and die away.
    const float env = sweep.rising ? x * x : (1.0f - x) * (1.0f - x);
    // Rising sweeps are loudest at their end, so the last 220 frames, about 5 ms, ramp down to
    // avoid a click.
    const float edge = std::min(1.0f, static_cast<float>(end - f) / 220.0f);
    const float k = env * edge * gain * sweep.vel;
    out.l[f] += bandL.process(noiseL.next()).bp * k;
    out.r[f] += bandR.process(noiseR.next()).bp * k;
  }
}

void addBass(Stereo& out, const Note& note, float gain, const Curve& cutoff) {
  const size_t start = toFrame(note.t);
  Adsr amp(0.002f, 0.12f, 0.75f, 0.03f, static_cast<float>(note.len));
  // The extra 0.2 s leaves room for the release; the loop normally stops earlier, when the
  // envelope has finished.
  const size_t end = endFrame(out, start, note.len + 0.2);
  Oscillator saw, sub(0.25f);
  Svf filter;
  const float hz = midiToHz(note.pitch);
  const float envCoef = std::exp(-1.0f / (0.06f * kSampleRate));
  float env = 1.0f;
  // The automation is read once per note, so a sweep of the curve moves from note to note, not
  // within one.
  const float base = cutoff.at(note.t);
  for (size_t f = start; f < end && !amp.finished(); ++f) {
    // The cutoff starts at four times the base and falls back to it: a base of 300 Hz opens at
    // 1200 Hz and is near 631 Hz after 60 ms. Frame 0 passes the test, so the filter is set before
    // its first sample.
    if ((f - start) % kControlFrames == 0) filter.set(base * (1.0f + 3.0f * env), 2.2f);
    // The sine runs at the same pitch as the saw and reinforces its fundamental.
    const float raw = 0.7f * saw.saw(hz) + 0.6f * sub.sine(hz);
    const float v = filter.process(raw).lp * amp.next() * gain * note.vel;
    put(out, f, v, 0.7071f, 0.7071f);
    env *= envCoef;
  }
}

// Three detuned saws per chord note, each rendered in its own pass over the buffer. The gain is
// shared among the three voices but not among the notes, so larger chords come out louder.
void addPad(Stereo& out, const Chord& chord, float gain) {
  const size_t start = toFrame(chord.t);
  const size_t end = endFrame(out, start, chord.len + 2.5);
  constexpr float kDetune[3] = {-0.11f, 0.0f, 0.11f};  // semitones
  constexpr float kPan[3] = {0.2f, 0.5f, 0.8f};
  Noise phases(seedFor(chord.t, 11));
  for (size_t p = 0; p < chord.pitches.size(); ++p) {
    for (int v = 0; v < 3; ++v) {
      // The start phases come from one seeded sequence, so changing the loop order changes the
      // sound.
      Oscillator osc(phases.unit());
      Adsr amp(0.9f, 1.0f, 0.85f, 1.6f, static_cast<float>(chord.len));
      // The small offset per note keeps the beating of the voices from being the same throughout
      // the chord.
      const float hz = midiToHz(chord.pitches[p] + kDetune[v] + 0.013f * static_cast<float>(p));
      // Alternate the voices' sides per note so every chord fills both channels.
      const float pan = (p % 2 == 0) ? kPan[v] : kPan[2 - v];
      const auto [gl, gr] = panGains(pan);
      const float k = gain * chord.vel / 3.0f;
      for (size_t f = start; f < end && !amp.finished(); ++f) {
        put(out, f, osc.saw(hz) * amp.next() * k, gl, gr);
      }
    }
  }
}

void addPluck(Stereo& out, const Note& note, float gain, const Curve& cutoff, float pan) {
  const size_t start = toFrame(note.t);
  // Sustain is zero, so a held note still dies away in about 0.35 s; the envelope only counts as
  // finished once the gate has closed.
  Adsr amp(0.002f, 0.35f, 0.0f, 0.1f, static_cast<float>(note.len));
  const size_t end = endFrame(out, start, note.len + 0.5);
  Oscillator saw, square(0.5f);
  Svf filter;
  const float hz = midiToHz(note.pitch);
  const float envCoef = std::exp(-1.0f / (0.09f * kSampleRate));
  float env = 1.0f;
  const float base = cutoff.at(note.t);
  const auto [gl, gr] = panGains(pan);
  for (size_t f = start; f < end && !amp.finished(); ++f) {
    if ((f - start) % kControlFrames == 0) filter.set(base * (1.0f + 4.0f * env), 1.6f);
    // The square sounds an octave above the saw.
    const float raw = 0.6f * saw.saw(hz) + 0.4f * square.square(hz * 2.0f);
    put(out, f, filter.process(raw).lp * amp.next() * gain * note.vel, gl, gr);
    env *= envCoef;
  }
}

void addLead(Stereo& out, const Note& note, float gain, const Curve& cutoff) {
  const size_t start = toFrame(note.t);
  Adsr amp(0.004f, 0.25f, 0.7f, 0.12f, static_cast<float>(note.len));
  const size_t end = endFrame(out, start, note.len + 0.6);
  Oscillator left(0.1f), centre(0.6f), right(0.35f), sub;
  Oscillator vibrato;
  Svf filterL, filterR;
  const float envCoef = std::exp(-1.0f / (0.15f * kSampleRate));
  float env = 1.0f;
  const float base = cutoff.at(note.t);
  const size_t vibratoStart = toFrame(0.22);
  for (size_t f = start; f < end && !amp.finished(); ++f) {
    const size_t i = f - start;
    if (i % kControlFrames == 0) {
      filterL.set(base * (1.0f + 2.0f * env), 1.1f);
      filterR.set(base * (1.0f + 2.0f * env), 1.1f);
    }
    // Vibrato stays off for the first 0.22 s, then deepens over 8820 frames (0.2 s) to 0.18
    // semitones either way. Short notes therefore stay straight.
    const float depth = i > vibratoStart ? std::min(1.0f, static_cast<float>(i - vibratoStart) / 8820.0f) : 0.0f;
    const float bend = 0.18f * depth * vibrato.sine(5.5f);
    const float hz = midiToHz(note.pitch + bend);
    // The centre saw and the square an octave below are sampled once and reused for both sides; a
    // second call would advance their phase twice per frame and raise their pitch.
    const float c = centre.saw(hz);
    const float s = 0.35f * sub.square(hz * 0.5f);
    // The outer saws sit about 12 cents below and above the note, one per channel, which makes the
    // lead wide.
    const float l = left.saw(hz * 0.9931f) + 0.6f * c + s;
    const float r = right.saw(hz * 1.0069f) + 0.6f * c + s;
    const float k = amp.next() * gain * note.vel * 0.45f;
    out.l[f] += filterL.process(l).lp * k;
    out.r[f] += filterR.process(r).lp * k;
    env *= envCoef;
  }
}

void addEerie(Stereo& out, const Note& note, float gain) {
  const size_t start = toFrame(note.t);
  Adsr amp(0.35f, 0.5f, 0.8f, 1.2f, static_cast<float>(note.len));
  const size_t end = endFrame(out, start, note.len + 2.0);
  Oscillator tone, octave(0.2f), wobble, wobbleR(0.37f);
  for (size_t f = start; f < end && !amp.finished(); ++f) {
    const float w = wobble.sine(4.3f);
    // The pitch sways by up to 0.3 semitones either way, 4.3 times a second.
    const float hz = midiToHz(note.pitch + 0.3f * w);
    // The factor 2.003 is slightly more than an octave, so the upper tone keeps drifting in phase
    // against the lower one.
    const float v = (tone.sine(hz) + 0.25f * octave.sine(hz * 2.003f)) * amp.next() * gain * note.vel;
    // The image drifts slowly between the speakers.
    const float pan = 0.5f + 0.3f * wobbleR.sine(0.35f);
    // The pan stays between 0.2 and 0.8, and its gains are recomputed every frame because it moves
    // throughout the note.
    const auto [gl, gr] = panGains(pan);
    put(out, f, v, gl, gr);
  }
}

}  // namespace music
