#pragma once
// Small deterministic synthesis kit for the sound generator: mono float buffers at one rate,
// oscillators, envelopes, noise and filters. Every random value comes from a seeded generator,
// so a run always writes the same files.
#include <cstdint>
#include <functional>
#include <vector>

namespace soundgen {

constexpr int kRate = 22050;
using Samples = std::vector<float>;

enum class Wave { Sine, Square, Triangle, Saw };

/// Attack (s), then an exponential fall (time constant decay, s) towards sustain (0..1),
/// and a linear release over the last release seconds of the sound.
struct Envelope {
  double attack = 0.005;
  double decay = 0.2;
  double sustain = 0.0;
  double release = 0.02;
};

class Rng {
 public:
  explicit Rng(uint32_t seed) : m_state(seed ? seed : 1) {}
  float Next();  ///< uniform in [-1, 1)
  float Uniform(float lo, float hi) { return lo + (hi - lo) * (Next() * 0.5f + 0.5f); }

 private:
  uint32_t m_state;
};

inline size_t Frames(double seconds) { return static_cast<size_t>(seconds * kRate + 0.5); }
double MidiToHz(double note);

/// A tone of the given length whose frequency follows hz(t) (t in seconds from its start).
Samples Tone(double seconds, const std::function<double(double)>& hz, Wave wave, const Envelope& env, float duty = 0.5f);
Samples Tone(double seconds, double hz, Wave wave, const Envelope& env, float duty = 0.5f);
/// A frequency gliding exponentially from hz0 to hz1 over the sound.
std::function<double(double)> Glide(double hz0, double hz1, double seconds);
/// A bell: a few inharmonic sine partials with their own decays.
Samples Bell(double seconds, double hz, double decay);
Samples Noise(double seconds, Rng& rng, const Envelope& env);

void Lowpass(Samples& s, double cutoffHz);
void Highpass(Samples& s, double cutoffHz);
/// A resonant band-pass whose centre follows hz(t).
void SweptBandpass(Samples& s, const std::function<double(double)>& hz, double q);
void Gain(Samples& s, float gain);
void Drive(Samples& s, float amount);  ///< tanh saturation
/// Linear fades at the ends, seconds.
void Fade(Samples& s, double in, double out);
void Normalize(Samples& s, float peak);

/// Adds src into dst from a start time; with wrap, what runs past the end continues at the
/// start (seamless loops).
void Mix(Samples& dst, const Samples& src, double startSeconds, float gain = 1.0f, bool wrap = false);

std::vector<int16_t> ToPcm16(const Samples& s);

}  // namespace soundgen
