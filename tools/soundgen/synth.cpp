/*
 * Sound is built in stages: Tone, Bell and Noise allocate a buffer shaped by an envelope, the
 * filters and level functions then change it in place, Mix layers buffers on a timeline, and
 * ToPcm16 converts the result. Tone and Noise evaluate Level for each sample, and Bell reuses Tone
 * and Mix for its partials. The filters start from zero state on each call, so a sound has to be
 * filtered as one whole buffer, not in pieces.
 */
#include "soundgen/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {
namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

float Level(const Envelope& e, double t, double length) {
  // Both branches meet at 1 when t equals attack, so there is no jump. With attack 0 the first
  // branch is not taken, which avoids a division by zero.
  double a = t < e.attack ? t / e.attack : e.sustain + (1.0 - e.sustain) * std::exp(-(t - e.attack) / e.decay);
  double toEnd = length - t;
  // The release scales whatever level the decay has reached: with release 0.02, a sample 0.01 s
  // before the end is halved.
  if (e.release > 0 && toEnd < e.release) a *= std::max(0.0, toEnd / e.release);
  return static_cast<float>(a);
}

float Oscillate(Wave w, double phase, float duty) {
  double p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine: return static_cast<float>(std::sin(kTau * p));
    case Wave::Square: return p < duty ? 1.0f : -1.0f;
    case Wave::Triangle: return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    case Wave::Saw: return static_cast<float>(2.0 * p - 1.0);
  }
  return 0.0f;
}

}  // namespace

float Rng::Next() {
  // Zero would map to itself forever, which is why the constructor replaces a zero seed with 1.
  m_state ^= m_state << 13;
  m_state ^= m_state >> 17;
  m_state ^= m_state << 5;
  // The top 24 bits fit a float exactly, so the largest result stays just below 1.
  return static_cast<float>(m_state >> 8) / static_cast<float>(1 << 23) - 1.0f;
}

double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

Samples Tone(double seconds, const std::function<double(double)>& hz, Wave wave, const Envelope& env, float duty) {
  Samples out(Frames(seconds));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    out[i] = Oscillate(wave, phase, duty) * Level(env, t, seconds);
    // Phase is accumulated rather than computed as hz(t) * t, so a changing frequency bends the
    // pitch without phase jumps.
    phase += hz(t) / kRate;
  }
  return out;
}

Samples Tone(double seconds, double hz, Wave wave, const Envelope& env, float duty) {
  return Tone(seconds, [hz](double) { return hz; }, wave, env, duty);
}

std::function<double(double)> Glide(double hz0, double hz1, double seconds) {
  // Equal times give equal ratios: from 200 to 800 the midpoint is 400. Both ends must be non-zero
  // with the same sign.
  return [=](double t) { return hz0 * std::pow(hz1 / hz0, std::min(1.0, t / seconds)); };
}

Samples Bell(double seconds, double hz, double decay) {
  static const double ratios[] = {1.0, 2.76, 5.40, 8.93};
  static const double levels[] = {1.0, 0.45, 0.25, 0.12};
  Samples out(Frames(seconds), 0.0f);
  for (int k = 0; k < 4; ++k) {
    // Higher partials die sooner; the fourth has a quarter of the first one's decay time.
    Envelope e{0.002, decay / (1.0 + k), 0.0, 0.01};
    Mix(out, Tone(seconds, hz * ratios[k], Wave::Sine, e), 0.0, static_cast<float>(levels[k]));
  }
  return out;
}

Samples Noise(double seconds, Rng& rng, const Envelope& env) {
  Samples out(Frames(seconds));
  for (size_t i = 0; i < out.size(); ++i) out[i] = rng.Next() * Level(env, static_cast<double>(i) / kRate, seconds);
  return out;
}

void Lowpass(Samples& s, double cutoffHz) {
  float a = static_cast<float>(1.0 - std::exp(-kTau * cutoffHz / kRate));
  float y = 0;
  for (float& x : s) x = y += a * (x - y);
}

void Highpass(Samples& s, double cutoffHz) {
  float a = static_cast<float>(1.0 - std::exp(-kTau * cutoffHz / kRate));
  float low = 0;
  for (float& x : s) {
    low += a * (x - low);
    x -= low;
  }
}

void SweptBandpass(Samples& s, const std::function<double(double)>& hz, double q) {
  // Chamberlin state-variable filter.
  float low = 0, band = 0;
  float damp = static_cast<float>(1.0 / q);
  for (size_t i = 0; i < s.size(); ++i) {
    // The cap keeps f at or below 2 * sin(30 degrees) = 1, since large coefficients make this
    // filter unstable.
    double fc = std::min(hz(static_cast<double>(i) / kRate), kRate / 6.0);
    float f = static_cast<float>(2.0 * std::sin(std::numbers::pi * fc / kRate));
    low += f * band;
    float high = s[i] - low - damp * band;
    band += f * high;
    s[i] = band;
  }
}

void Gain(Samples& s, float gain) {
  for (float& x : s) x *= gain;
}

void Drive(Samples& s, float amount) {
  for (float& x : s) x = std::tanh(x * amount);
}

void Fade(Samples& s, double in, double out) {
  size_t fi = std::min(s.size(), Frames(in)), fo = std::min(s.size(), Frames(out));
  for (size_t i = 0; i < fi; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(fi);
  for (size_t i = 0; i < fo; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fo);
}

void Normalize(Samples& s, float peak) {
  float m = 0;
  for (float x : s) m = std::max(m, std::abs(x));
  if (m > 0) Gain(s, peak / m);
}

void Mix(Samples& dst, const Samples& src, double startSeconds, float gain, bool wrap) {
  size_t start = Frames(startSeconds);
  for (size_t i = 0; i < src.size(); ++i) {
    size_t at = start + i;
    if (at >= dst.size()) {
      if (!wrap || dst.empty()) break;
      // The modulo also handles a src longer than dst, which then wraps several times.
      at %= dst.size();
    }
    dst[at] += src[i] * gain;
  }
}

std::vector<int16_t> ToPcm16(const Samples& s) {
  std::vector<int16_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f));
  return out;
}

}  // namespace soundgen
