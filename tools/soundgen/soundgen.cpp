// Synthesises the game's sound clips into a folder (assets/Sounds): short effects as 16-bit
// WAV, jingles, loops and music as Ogg Vorbis, all mono at 22050 Hz. The output is the same on
// every run. Usage: freewheel_soundgen --out assets/Sounds
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "soundgen/encoders.h"
#include "soundgen/synth.h"

namespace {

using namespace soundgen;

Samples Silence(double seconds) { return Samples(Frames(seconds), 0.0f); }

// --- effects ---------------------------------------------------------------------------------

Samples Click() {
  // A literal seed of its own makes the clip's noise the same on every run and independent of
  // which clips were made before it.
  Rng rng(11);
  Samples s = Silence(0.05);
  Mix(s, Tone(0.05, 1500, Wave::Sine, {0.0005, 0.008, 0, 0.005}), 0);
  Samples tick = Noise(0.004, rng, {0.0002, 0.0015, 0, 0.001});
  Highpass(tick, 2500);
  Mix(s, tick, 0, 0.6f);
  Normalize(s, 0.8f);
  return s;
}

// Sums a sine gliding from hz0 to hz1 with low-passed noise. The level is left as it falls, so
// callers finish with Normalize, and they pass different seeds so that their thuds do not share
// the same noise.
Samples Thud(double seconds, double hz0, double hz1, uint32_t seed, double noiseCutoff) {
  Rng rng(seed);
  Samples s = Silence(seconds);
  Mix(s, Tone(seconds, Glide(hz0, hz1, 0.12), Wave::Sine, {0.002, 0.07, 0, 0.03}), 0);
  Samples n = Noise(seconds, rng, {0.001, 0.04, 0, 0.03});
  Lowpass(n, noiseCutoff);
  Mix(s, n, 0, 0.9f);
  return s;
}

Samples Hit() {
  Samples s = Thud(0.3, 160, 55, 21, 1500);
  Drive(s, 1.5f);
  Normalize(s, 0.9f);
  return s;
}

Samples Hit1() {  // a crunch: two quick impacts
  Rng rng(22);
  Samples s = Silence(0.35);
  Samples crunch = Noise(0.3, rng, {0.001, 0.08, 0, 0.05});
  SweptBandpass(crunch, [](double) { return 800.0; }, 1.5);
  Mix(s, crunch, 0, 2.0f);
  Mix(s, Tone(0.2, Glide(90, 50, 0.15), Wave::Square, {0.001, 0.05, 0, 0.03}, 0.3f), 0, 0.5f);
  Mix(s, Thud(0.25, 130, 60, 23, 1200), 0.06, 0.6f);
  Drive(s, 1.8f);
  Normalize(s, 0.9f);
  return s;
}

Samples Hit2() {  // a metallic clank
  Rng rng(24);
  Samples s = Silence(0.4);
  // The partials are not whole multiples of 420 Hz (1083 is about 2.58 times it), which gives the
  // sum its metallic sound. Higher ones are weaker and die sooner: k = 3 gets gain 0.25 and 0.12 /
  // 2.8, about 0.043 s.
  const double partials[] = {420, 1083, 1710, 2650};
  for (int k = 0; k < 4; ++k)
    Mix(s, Tone(0.4, partials[k], Wave::Sine, {0.001, 0.12 / (1 + k * 0.6), 0, 0.05}), 0, 1.0f / (1 + k));
  Samples n = Noise(0.02, rng, {0.0005, 0.006, 0, 0.005});
  Highpass(n, 1500);
  Mix(s, n, 0, 0.8f);
  Mix(s, Thud(0.2, 140, 70, 25, 900), 0, 0.5f);
  Normalize(s, 0.85f);
  return s;
}

Samples Hit3() {  // a wooden knock: a short resonant body and a dry click
  Rng rng(26);
  Samples s = Silence(0.3);
  Mix(s, Tone(0.25, Glide(310, 240, 0.1), Wave::Sine, {0.001, 0.06, 0, 0.04}), 0, 0.9f);
  Mix(s, Tone(0.2, 710, Wave::Sine, {0.001, 0.03, 0, 0.02}), 0, 0.4f);
  Samples n = Noise(0.03, rng, {0.0005, 0.01, 0, 0.01});
  SweptBandpass(n, [](double) { return 2200.0; }, 2.0);
  Mix(s, n, 0, 1.2f);
  Normalize(s, 0.85f);
  return s;
}

Samples Hit4() {  // a heavy tumble: a deep thud and loose rattling after it
  Rng rng(27);
  Samples s = Silence(0.5);
  Mix(s, Thud(0.35, 120, 40, 28, 900), 0, 1.0f);
  // Each rattle is later, higher and quieter than the one before: they start at 0.12, 0.19, 0.26
  // and 0.33 s, in bands from 1200 to 2250 Hz, with gains from 0.7 to 0.28.
  for (int k = 0; k < 4; ++k) {
    Samples r = Noise(0.05, rng, {0.001, 0.02, 0, 0.02});
    SweptBandpass(r, [k](double) { return 1200.0 + 350.0 * k; }, 3.0);
    Mix(s, r, 0.12 + 0.07 * k, 0.7f / (1 + k * 0.5f));
  }
  Drive(s, 1.4f);
  Normalize(s, 0.9f);
  return s;
}

Samples Hit5() {  // a springy bump: a soft impact and a wobbling boing
  Rng rng(29);
  Samples s = Silence(0.45);
  Mix(s, Thud(0.2, 150, 80, 30, 1100), 0, 0.7f);
  // The pitch swings around 220 Hz nine times a second, and the swing dies away: its 60 Hz reach
  // is down to about 22 Hz after 0.2 s.
  Mix(s, Tone(0.4, [](double t) { return 220.0 + 60.0 * std::sin(2 * 3.14159265 * 9 * t) * std::exp(-5 * t); },
              Wave::Triangle, {0.005, 0.25, 0, 0.1}),
      0.02, 0.6f);
  Normalize(s, 0.85f);
  return s;
}

Samples FU() {  // the wah-wah of a miss: three falling notes and a long sagging last one
  Samples s = Silence(1.3);
  const double notes[] = {392, 370, 349};
  for (int k = 0; k < 3; ++k)
    Mix(s, Tone(0.26, notes[k], Wave::Saw, {0.01, 0.1, 0.6, 0.08}), 0.28 * k, 0.5f);
  // The sag takes the pitch from 330 Hz to about 310 Hz over the half second, with a vibrato of 6
  // Hz either way on top.
  Samples last = Tone(0.5, [](double t) { return 330.0 * (1.0 - 0.12 * t) + 6 * std::sin(2 * 3.14159265 * 6 * t); },
                      Wave::Saw, {0.01, 0.2, 0.6, 0.2});
  Mix(s, last, 0.84, 0.5f);
  Lowpass(s, 1800);
  Normalize(s, 0.8f);
  return s;
}

Samples TyreHit() {
  Samples s = Thud(0.25, 90, 45, 31, 600);
  Normalize(s, 0.85f);
  return s;
}

Samples GunShot() {
  Rng rng(41);
  Samples s = Silence(0.9);
  // Crack and tail draw from the same generator, so swapping these two Noise calls would change
  // both sounds.
  Samples crack = Noise(0.25, rng, {0.0008, 0.03, 0, 0.05});
  Mix(s, crack, 0, 1.2f);
  Samples tail = Noise(0.9, rng, {0.002, 0.25, 0, 0.2});
  Lowpass(tail, 900);
  Mix(s, tail, 0, 1.4f);
  Mix(s, Tone(0.3, Glide(120, 40, 0.15), Wave::Sine, {0.001, 0.09, 0, 0.05}), 0, 1.0f);
  Drive(s, 2.5f);
  Lowpass(s, 6000);
  Normalize(s, 0.9f);
  return s;
}

Samples Boost() {  // a rising whoosh
  Rng rng(51);
  const double length = 1.1;
  // With a sustain of 1 and a decay far longer than the clip, this envelope keeps the noise at an
  // even level; the loop below gives it its shape.
  Samples s = Noise(length, rng, {0.0, 1e9, 1.0, 0.0});
  SweptBandpass(s, Glide(300, 4000, 0.8), 2.5);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Half a sine to the power 1.5 swells from zero to full at 0.55 s and back; at 0.275 s the
    // factor is about 0.59. The min keeps the sine from going negative, which a fractional power
    // would turn into NaN.
    s[i] *= static_cast<float>(std::pow(std::sin(std::numbers::pi * std::min(1.0, t / length)), 1.5));
  }
  Samples engine = Tone(length, Glide(110, 440, 0.9), Wave::Saw, {0.3, 1e9, 1.0, 0.4});
  Lowpass(engine, 1200);
  Mix(s, engine, 0, 0.25f);
  Normalize(s, 0.85f);
  return s;
}

Samples StartConfetti() {  // a party popper and falling sparkles
  Rng rng(61);
  Samples s = Silence(1.3);
  Samples pop = Noise(0.06, rng, {0.0005, 0.015, 0, 0.02});
  Mix(s, pop, 0, 1.0f);
  Mix(s, Tone(0.1, Glide(600, 200, 0.08), Wave::Sine, {0.001, 0.03, 0, 0.02}), 0, 0.8f);
  for (int i = 0; i < 16; ++i) {
    // Next() is taken as -1 to 1 and mapped to 0 to 1, so sparkles start between 0.05 and 0.95 s.
    // Separate statements fix the order of the draws, which C++ leaves open among function
    // arguments.
    double at = 0.05 + 0.9 * (rng.Next() * 0.5 + 0.5);
    double hz = rng.Uniform(2000, 5000);
    Mix(s, Bell(0.3, hz, 0.08), at, rng.Uniform(0.08f, 0.2f));
  }
  Normalize(s, 0.85f);
  return s;
}

Samples Coin() {  // a bright two-note pick-up and a short shine after it
  Samples s = Silence(0.5);
  Mix(s, Tone(0.08, MidiToHz(83), Wave::Square, {0.002, 0.05, 0.6, 0.01}, 0.25f), 0, 0.35f);
  // The second note, five semitones up, enters 5 ms before the first one ends, so no gap is heard
  // between them.
  Mix(s, Tone(0.4, MidiToHz(88), Wave::Square, {0.002, 0.12, 0, 0.1}, 0.25f), 0.075, 0.35f);
  Mix(s, Bell(0.35, MidiToHz(100), 0.1), 0.075, 0.15f);
  Lowpass(s, 7000);
  Normalize(s, 0.8f);
  return s;
}

// --- jingles ---------------------------------------------------------------------------------

struct Note {
  double beat;   // start
  double beats;  // length
  int midi;
};

// Notes on a square lead with a triangle an octave below, at a tempo in beats per minute.
Samples Melody(const std::vector<Note>& notes, double bpm, double seconds, float duty = 0.25f) {
  Samples s = Silence(seconds);
  double beat = 60.0 / bpm;
  for (const Note& n : notes) {
    double len = n.beats * beat;
    // The release never takes more than 40% of the note, so short ones keep a body: half a beat at
    // 300 bpm is 0.1 s and gets 0.04 s instead of 0.08.
    Envelope e{0.005, 0.25, 0.5, std::min(0.08, len * 0.4)};
    Mix(s, Tone(len, MidiToHz(n.midi), Wave::Square, e, duty), n.beat * beat, 0.35f);
    Mix(s, Tone(len, MidiToHz(n.midi - 12), Wave::Triangle, e), n.beat * beat, 0.3f);
  }
  return s;
}

// Adds the chord to what s already holds, without wrapping past the end, so it suits one-shot
// clips and not loops. The gain applies to each note.
void Chord(Samples& s, std::initializer_list<int> notes, double at, double seconds, float gain) {
  for (int m : notes) {
    Envelope e{0.01, 0.5, 0.4, seconds * 0.5};
    // Vibrato of 0.4% either way, 5.5 times a second: 440 Hz moves by about 1.8 Hz.
    Samples tone = Tone(seconds, [hz = MidiToHz(m)](double t) { return hz * (1.0 + 0.004 * std::sin(2 * std::numbers::pi * 5.5 * t)); },
                        Wave::Square, e, 0.5f);
    Lowpass(tone, 3000);
    Mix(s, tone, at, gain);
  }
}

Samples Win() {
  // At 300 bpm a beat is 0.2 s, so the four notes run up to 0.4 s, where chord and bass come in.
  // Those two are placed in seconds and do not follow the tempo.
  Samples s = Melody({{0, 0.5, 72}, {0.5, 0.5, 76}, {1, 0.5, 79}, {1.5, 0.5, 84}}, 300, 1.4);
  Chord(s, {84, 88, 91}, 0.4, 0.95, 0.18f);
  Mix(s, Tone(1.0, MidiToHz(48), Wave::Triangle, {0.01, 0.5, 0.3, 0.4}), 0.4, 0.5f);
  Normalize(s, 0.85f);
  return s;
}

Samples Win2() {
  Samples s = Melody({{0, 0.6, 79}, {0.75, 0.6, 79}, {1.5, 0.6, 79}, {2.25, 3, 88}}, 360, 1.6);
  Chord(s, {72, 76, 79}, 0.375, 1.2, 0.14f);
  Mix(s, Tone(1.2, MidiToHz(48), Wave::Triangle, {0.01, 0.6, 0.3, 0.5}), 0.375, 0.5f);
  Normalize(s, 0.85f);
  return s;
}

Samples Win3() {
  Samples s = Melody({{0, 0.5, 72}, {0.5, 0.5, 74}, {1, 0.5, 76}, {1.5, 0.5, 79},
                      {2, 0.5, 76}, {2.5, 0.5, 79}, {3, 3, 84}},
                     360, 1.6);
  Chord(s, {76, 79, 84}, 0.5, 1.05, 0.12f);
  Mix(s, Bell(1.0, MidiToHz(96), 0.4), 0.5, 0.25f);
  Normalize(s, 0.85f);
  return s;
}

Samples UnlockItem() {  // a sparkling fanfare
  Rng rng(71);
  Samples s = Silence(1.5);
  const int notes[] = {84, 88, 91, 96};
  for (int i = 0; i < 4; ++i) Mix(s, Bell(1.0, MidiToHz(notes[i]), 0.35), 0.07 * i, 0.35f);
  Chord(s, {72, 76, 79, 84}, 0.3, 1.15, 0.1f);
  Samples shimmer = Noise(1.2, rng, {0.2, 0.3, 0.0, 0.3});
  Highpass(shimmer, 6000);
  Mix(s, shimmer, 0.2, 0.15f);
  Normalize(s, 0.85f);
  return s;
}

Samples FinishLine() {  // two chime strikes
  Samples s = Silence(1.3);
  Mix(s, Bell(1.2, MidiToHz(88), 0.45), 0, 0.5f);
  Mix(s, Bell(1.1, MidiToHz(96), 0.45), 0.15, 0.45f);
  Normalize(s, 0.85f);
  return s;
}

Samples TapAndGo() {  // three, two, one, go
  Samples s = Silence(2.5);
  // Beeps at 0, 0.6 and 1.2 s; the go at 1.8 s keeps that step and sounds an octave higher, so the
  // spacing has to be changed in both places.
  for (int i = 0; i < 3; ++i) Mix(s, Tone(0.15, 880, Wave::Square, {0.002, 0.3, 0.6, 0.03}, 0.5f), 0.6 * i, 0.4f);
  Mix(s, Tone(0.55, 1760, Wave::Square, {0.002, 0.4, 0.6, 0.15}, 0.5f), 1.8, 0.4f);
  Lowpass(s, 5000);
  Normalize(s, 0.8f);
  return s;
}

// --- loops -----------------------------------------------------------------------------------

// Noise that repeats seamlessly over the loop: rendered a little longer and cross-faded.
Samples LoopNoise(double seconds, Rng& rng, double cutoff) {
  // The noise runs 0.1 s past the loop and fades in and out over that length. Mixing with the wrap
  // flag folds the extra tail onto the start, so the fade-out lies over the fade-in and hides the
  // seam.
  const double overlap = 0.1;
  Samples n = Noise(seconds + overlap, rng, {0.0, 1e9, 1.0, 0.0});
  Lowpass(n, cutoff);
  Fade(n, overlap, overlap);
  Samples loop = Silence(seconds);
  Mix(loop, n, 0, 1.0f, true);
  return loop;
}

// Tyres and chain at one crank turn a second: the knobs of the tyres humming on the ground, the
// chain's links rolling over the teeth, and two pushes a turn that pull the chain tight. All of
// it stays below a few kilohertz: the loop plays for a whole race, under the music.
Samples Pedalling() {
  Rng rng(81);
  const double length = 1.0;
  auto rate = [](size_t i) { return static_cast<double>(i) / kRate; };
  // Tyres: a rumble of the road, and the tread's knobs, 60 a second, humming on it.
  Samples s = LoopNoise(length, rng, 220);
  Lowpass(s, 300);
  Samples tread = LoopNoise(length, rng, 900);
  SweptBandpass(tread, [](double) { return 240.0; }, 3.0);
  // A squared sine peaks twice a cycle, so pi * 60 gives 60 humps a second, with the level moving
  // between 0.25 and 1. A whole number of humps fits the 1 s loop, so the pattern meets itself at
  // the seam.
  for (size_t i = 0; i < tread.size(); ++i)
    tread[i] *= static_cast<float>(0.25 + 0.75 * std::pow(std::sin(std::numbers::pi * 60 * rate(i)), 2));
  Mix(s, tread, 0, 1.2f, true);
  // Chain: 32 links a turn, each a small metallic tick; tighter (louder) while a pedal pushes.
  const int links = 32;
  for (int k = 0; k < links; ++k) {
    // The jitter moves a tick by up to 15% of the 31 ms between links. Only the first can land
    // before zero; it goes to the loop's end instead, the same moment once the loop repeats.
    double at = (k + 0.15 * rng.Next()) / links;
    if (at < 0) at += length;
    // The push peaks at 0.25 and 0.75 s, the times of the thumps below, and is zero at 0 and 0.5
    // s. It lifts the level from 0.35 to 1 before the random factor.
    double push = std::pow(std::sin(2 * std::numbers::pi * at), 2);
    float level = static_cast<float>((0.35 + 0.65 * push) * rng.Uniform(0.7f, 1.0f));
    Samples tick = Silence(0.03);
    Mix(tick, Tone(0.03, 1850 * rng.Uniform(0.96f, 1.04f), Wave::Sine, {0.0004, 0.004, 0, 0.004}), 0, 0.6f);
    Mix(tick, Tone(0.03, 2900 * rng.Uniform(0.96f, 1.04f), Wave::Sine, {0.0004, 0.0025, 0, 0.003}), 0, 0.3f);
    Samples grit = Noise(0.006, rng, {0.0003, 0.0015, 0, 0.002});
    SweptBandpass(grit, [](double) { return 1400.0; }, 1.5);
    Mix(tick, grit, 0, 0.5f);
    Mix(s, tick, at, 0.8f * level, true);
  }
  // The pushes: a soft thump as a foot bears down, twice a turn.
  for (int push = 0; push < 2; ++push) {
    double at = 0.25 + 0.5 * push;
    Mix(s, Tone(0.22, Glide(95, 70, 0.2), Wave::Sine, {0.03, 0.08, 0, 0.06}), at - 0.05, 0.35f, true);
  }
  // Nothing of the old hiss: two more gentle poles take what is left above the ticks away.
  Lowpass(s, 4500);
  Lowpass(s, 4500);
  Normalize(s, 0.8f);
  return s;
}

Samples FreeWheel() {  // the hub's ratchet: sixteen clicks a second
  Rng rng(91);
  Samples s = Silence(1.0);
  for (int i = 0; i < 16; ++i) {
    // Sixteen is even, so a soft click ends the loop and a loud one opens it, and the alternation
    // carries on across the seam.
    float level = i % 2 ? 0.8f : 1.0f;
    Samples tick = Noise(0.012, rng, {0.0002, 0.002, 0, 0.004});
    Highpass(tick, 3000);
    // The 16.0 matters: with an integer divisor every click would land at 0.
    Mix(s, tick, i / 16.0, level, true);
    Mix(s, Tone(0.012, 3500, Wave::Sine, {0.0002, 0.003, 0, 0.004}), i / 16.0, 0.5f * level, true);
  }
  Normalize(s, 0.7f);
  return s;
}

// --- music -----------------------------------------------------------------------------------

struct Song {
  double bpm;
  std::vector<std::vector<int>> chords;  // one per bar: root first
  // Beats count from the start of the song, not of the bar: bar three starts at beat 8.
  std::vector<Note> lead;
  bool driving;  // race: eighth-note bass, four-on-the-floor, sixteenth arpeggios
};

// Here k is a kick, s a snare, and any other letter a hat. Hits wrap, so one near the end of the
// loop rings on into its start. Snares and hats advance rng, so adding one changes the noise of
// later hits.
void Drum(Samples& s, Rng& rng, char kind, double at, float gain) {
  if (kind == 'k') {
    Mix(s, Tone(0.2, Glide(150, 45, 0.08), Wave::Sine, {0.001, 0.07, 0, 0.04}), at, gain, true);
  } else if (kind == 's') {
    Samples n = Noise(0.15, rng, {0.001, 0.05, 0, 0.04});
    Highpass(n, 1200);
    Mix(s, n, at, gain * 0.7f, true);
    Mix(s, Tone(0.1, 190, Wave::Triangle, {0.001, 0.04, 0, 0.03}), at, gain * 0.5f, true);
  } else {
    Samples n = Noise(0.04, rng, {0.0005, 0.012, 0, 0.01});
    Highpass(n, 6000);
    Mix(s, n, at, gain * 0.5f, true);
  }
}

// Lays down bass, broken chord and drums bar by bar, then the lead over the whole song. The length
// is exactly the bars of four beats, and sound running past the end wraps to the start, so the
// result loops. Each chord needs at least one note, as its root is read and its size is a divisor.
Samples Music(const Song& song, uint32_t seed) {
  Rng rng(seed);
  double beat = 60.0 / song.bpm;
  double bar = 4 * beat;
  double length = bar * static_cast<double>(song.chords.size());
  Samples s = Silence(length);
  for (size_t b = 0; b < song.chords.size(); ++b) {
    const auto& chord = song.chords[b];
    double t0 = bar * static_cast<double>(b);
    // Bass.
    int steps = song.driving ? 8 : 4;
    for (int i = 0; i < steps; ++i) {
      double len = bar / steps;
      // The bass sits two octaves under the root. A driving song jumps an octave on odd steps
      // (root 57 gives 33, 45, 33, 45); otherwise the third step takes the fifth (root 60 gives
      // 36, 36, 43, 36).
      int note = chord[0] - 24 + (song.driving ? (i % 2) * 12 : (i == 2 ? 7 : 0));
      Mix(s, Tone(len * 0.9, MidiToHz(note), Wave::Triangle, {0.005, 0.2, 0.6, 0.03}), t0 + i * len, 0.45f, true);
    }
    // Broken chord.
    int arp = song.driving ? 16 : 8;
    for (int i = 0; i < arp; ++i) {
      static const int pattern[] = {0, 1, 2, 1, 0, 2, 1, 2};
      double len = bar / arp;
      // The modulo folds the pattern onto chords of fewer than three notes. For 60, 64, 67 the
      // eight steps are 72, 76, 79, 76, 72, 79, 76, 79, an octave above the chord.
      int note = chord[static_cast<size_t>(pattern[i % 8]) % chord.size()] + 12;
      Mix(s, Tone(len * 0.8, MidiToHz(note), Wave::Square, {0.003, 0.08, 0.2, 0.02}, 0.125f), t0 + i * len,
          song.driving ? 0.12f : 0.1f, true);
    }
    // Drums.
    for (int q = 0; q < 4; ++q) {
      double at = t0 + q * beat;
      if (song.driving || q % 2 == 0) Drum(s, rng, 'k', at, 0.8f);
      if (q % 2 == 1) Drum(s, rng, 's', at, song.driving ? 0.6f : 0.35f);
      int hats = song.driving ? 4 : 2;
      for (int h = 0; h < hats; ++h) Drum(s, rng, 'h', at + h * beat / hats, h == 0 ? 0.35f : 0.22f);
    }
  }
  // Lead.
  for (const Note& n : song.lead) {
    double len = n.beats * beat;
    Envelope e{0.01, 0.3, 0.6, std::min(0.1, len * 0.3)};
    Samples tone = Tone(len, [hz = MidiToHz(n.midi)](double t) { return hz * (1.0 + 0.005 * std::sin(2 * std::numbers::pi * 5 * t)); },
                        Wave::Square, e, 0.25f);
    Lowpass(tone, 4000);
    Mix(s, tone, n.beat * beat, 0.22f, true);
  }
  // This is below the 0.7 limit in main, so the music is encoded at this level without being
  // scaled again.
  Normalize(s, 0.6f);
  return s;
}

Samples MenuMusic() {  // 120 bpm, 8 bars: 16 s
  Song song;
  song.bpm = 120;
  song.driving = false;
  song.chords = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                 {60, 64, 67}, {57, 60, 64}, {62, 65, 69}, {55, 59, 62}};
  // The last note ends at beat 32, the end of the eighth bar; a longer lead would wrap onto the
  // opening.
  song.lead = {{0, 1, 76},  {1, 1, 79},  {2, 0.5, 81}, {2.5, 0.5, 79}, {3, 1, 76},
               {4, 1, 72},  {5, 1, 76},  {6, 2, 74},
               {8, 1, 77},  {9, 1, 81},  {10, 1, 84},  {11, 1, 81},
               {12, 1.5, 79}, {13.5, 0.5, 77}, {14, 1, 76}, {15, 1, 74},
               {16, 1, 76}, {17, 1, 79}, {18, 1, 84}, {19, 1, 88},
               {20, 1, 86}, {21, 1, 84}, {22, 2, 81},
               {24, 1, 77}, {25, 1, 81}, {26, 1, 86}, {27, 1, 84},
               {28, 1, 83}, {29, 1, 79}, {30, 1, 74}, {31, 1, 79}};
  return Music(song, 101);
}

Samples GameplayMusic() {  // 150 bpm, 8 bars: 12.8 s
  Song song;
  song.bpm = 150;
  song.driving = true;
  song.chords = {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62},
                 {57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}};
  // The lead waits until beat 16, so the first four bars are backing alone and the same four
  // chords then return under the tune.
  song.lead = {{16, 0.5, 81}, {16.5, 0.5, 84}, {17, 1, 88}, {18, 0.5, 86}, {18.5, 0.5, 84}, {19, 1, 83},
               {20, 0.5, 81}, {20.5, 0.5, 84}, {21, 1, 89}, {22, 0.5, 88}, {22.5, 0.5, 84}, {23, 1, 81},
               {24, 0.5, 79}, {24.5, 0.5, 84}, {25, 1, 88}, {26, 1, 91}, {27, 1, 88},
               {28, 1, 86}, {29, 1, 83}, {30, 0.5, 79}, {30.5, 0.5, 81}, {31, 1, 83}};
  return Music(song, 102);
}

struct Clip {
  const char* name;
  Samples (*make)();
  bool ogg;
  float quality;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Synthesises the game's sound clips"};
  std::string out = "assets/Sounds";
  app.add_option("--out", out, "Folder to write the clips into");
  CLI11_PARSE(app, argc, argv);

  // Names are the ones the game plays clips by.
  const Clip clips[] = {
      {"Click", Click, false, 0},         {"Hit", Hit, false, 0},
      {"Hit1", Hit1, false, 0},           {"Hit2", Hit2, false, 0},
      {"Hit3", Hit3, false, 0},           {"Hit4", Hit4, false, 0},
      {"Hit5", Hit5, false, 0},           {"FU", FU, true, 0.4f},
      {"TyreHit", TyreHit, false, 0},     {"GunShot", GunShot, false, 0},
      {"Pedalling", Pedalling, false, 0}, {"FreeWheel", FreeWheel, false, 0},
      {"Boost", Boost, true, 0.4f},       {"StartConfetti", StartConfetti, true, 0.4f},
      {"Win", Win, true, 0.4f},           {"Win2", Win2, true, 0.4f},
      {"Win3", Win3, true, 0.4f},         {"UnlockItem", UnlockItem, true, 0.4f},
      {"FinishLine", FinishLine, true, 0.4f}, {"TapAndGo", TapAndGo, true, 0.4f},
      {"Coin", Coin, false, 0},
      {"MenuMusic", MenuMusic, true, 0.3f},   {"GameplayMusic", GameplayMusic, true, 0.3f},
  };
  // The error code form does not throw; if the folder cannot be made, the first clip fails to
  // write and the run ends with 1.
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  uintmax_t total = 0;
  for (const Clip& c : clips) {
    Samples samples = c.make();
    // Vorbis overshoots sharp edges (square waves, noise bursts): leave it headroom.
    if (c.ogg) {
      // Only clips above 0.7 are scaled, so quieter ones are not raised: Win drops from 0.85 to
      // 0.7 and the music stays at 0.6.
      float peak = 0;
      for (float x : samples) peak = std::max(peak, std::abs(x));
      if (peak > 0.7f) Normalize(samples, 0.7f);
    }
    std::vector<int16_t> pcm = ToPcm16(samples);
    std::string path = fmt::format("{}/{}.{}", out, c.name, c.ogg ? "ogg" : "wav");
    bool ok = c.ogg ? WriteOgg(path, pcm, kRate, c.quality) : WriteWav(path, pcm, kRate);
    if (!ok) return 1;
    uintmax_t size = std::filesystem::file_size(path, ec);
    total += size;
    fmt::print("{:<40} {:6.2f} s {:8} bytes\n", path, static_cast<double>(pcm.size()) / kRate, size);
  }
  fmt::print("{} clips, {} bytes\n", std::size(clips), total);
  return 0;
}
