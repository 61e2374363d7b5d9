#!/usr/bin/env python3
"""Records the free-ride park's sound as the player hears it and measures the bicycle rig's sounds.

The game runs in a window under Xvfb with OpenAL Soft's wave writer as its output device, ridden
by a scripted input replay (the keys a player presses): straight over the medium kicker, coasting
into it; pedalling at the relaxed top speed and coasting; sprinting and coasting. The rig's sounds
write a debug line twice a second (speed, both loops' pitch and volume) and one per tyre thump;
each line is matched with the recording at its wall-clock time.

Per line the pitch is measured from the recording, not taken from the game: the loops are played
back resampled, so every frequency in them scales with the pitch. Pedalling: the rate by which the
clip's own spectrum must be stretched to match the recording's (80 Hz to 6 kHz). Free wheel: the frequency of the hub click's tone,
the spectral peak between 3 and 11 kHz, over that of the clip itself. The tyre thump: the loudest
10 ms of the recording near the logged thump, against the 200 ms before it.

Under a replay the game keeps the replay's frame clock, so its time and the recording's differ;
lines are matched by the log's wall clock. A window with a thump in it measures no loop.

Usage: tools/sound_check.py [--game build/release/src/app/freewheel] [--assets assets] [--out DIR]
Needs xvfb-run and sox. Writes DIR/<ride>.wav, DIR/<ride>.log and prints a table per ride.
"""
import argparse
import array
import datetime
import json
import math
import os
import re
import subprocess
import sys
import wave

KEYS = {"up": 82, "down": 81, "left": 80, "right": 79, "shift": 225}

# name: (game seconds, [(time, key, down)])
RIDES = {
    "kicker": (10, [(1.0, "up", 1), (3.6, "up", 0), (6.3, "down", 1), (7.6, "down", 0)]),
    "pedal": (9, [(1.0, "up", 1), (1.0, "right", 1), (2.2, "right", 0), (5.5, "up", 0)]),
    "sprint": (8, [(1.0, "up", 1), (1.0, "shift", 1), (1.0, "right", 1), (2.2, "right", 0), (5.6, "up", 0),
                   (5.6, "shift", 0)]),
}

STATUS = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) debug bicycle sounds: ([\d.]+) s, ([\d.]+) m/s, pedalling pitch ([\d.]+) "
                    r"volume ([\d.]+), free wheel pitch ([\d.]+) volume ([\d.]+)")
THUMP = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) debug bicycle sounds: rear tyre hit, joint force (\d+) N at ([\d.]+) m/s")
DEVICE = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) debug audio: playing through")


def clock(m):
    return int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3))


def write_replay(path, script):
    frames = {}
    for t, key, down in script:
        frames.setdefault(round(t * 60), []).append({"t": "keyDown" if down else "keyUp", "id": KEYS[key]})
    with open(path, "w") as f:
        f.write(json.dumps({"version": 3, "screen": [960, 540], "seed": 7}) + "\n")
        for frame in sorted(frames):
            f.write(json.dumps({"frame": frame, "events": frames[frame]}) + "\n")


def spectrum(path, start=None, length=None):
    """Bin frequency -> magnitude summed over sox's blocks."""
    cmd = ["sox", path, "-n"]
    if start is not None:
        cmd += ["trim", f"{max(0.0, start):.3f}", f"{length:.3f}"]
    cmd += ["stat", "-freq"]
    out = subprocess.run(cmd, capture_output=True, text=True).stderr
    bins = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) != 2:
            continue
        try:
            f, m = float(parts[0]), float(parts[1])
        except ValueError:
            continue
        bins[f] = bins.get(f, 0.0) + m
    return bins


def centroid(bins, lo=80.0, hi=5000.0):
    num = sum(f * m for f, m in bins.items() if lo <= f <= hi)
    den = sum(m for f, m in bins.items() if lo <= f <= hi)
    return num / den if den > 0 else float("nan")


def scale_match(bins, ref, lo=80.0, hi=6000.0):
    """The playback rate p at which the clip's spectrum, stretched by p, best matches the window's."""
    ref_f = sorted(ref)
    step = ref_f[1] - ref_f[0]
    window = [(f, m) for f, m in bins.items() if lo <= f <= hi]
    norm = math.sqrt(sum(m * m for _, m in window)) or 1.0

    def score(p):
        total = energy = 0.0
        for f, m in window:
            r = ref.get(ref_f[min(len(ref_f) - 1, int(round(f / p / step)))], 0.0)
            total += m * r
            energy += r * r
        return total / (norm * math.sqrt(energy or 1.0))

    best = max((score(p / 100.0), p / 100.0) for p in range(80, 321))
    fine = max((score(best[1] + d / 1000.0), best[1] + d / 1000.0) for d in range(-10, 11))
    return fine[1]


def peak(bins, lo=3000.0, hi=11000.0):
    best = max(((m, f) for f, m in bins.items() if lo <= f <= hi), default=(0, float("nan")))
    return best[1]


def read_mono(path):
    """The recording as 16-bit samples (sox converts the wave writer's float output)."""
    pcm = path + ".s16.wav"
    subprocess.run(["sox", path, "-b", "16", "-e", "signed-integer", pcm], check=True)
    with wave.open(pcm) as w:
        rate = w.getframerate()
        data = array.array("h", w.readframes(w.getnframes()))
    os.remove(pcm)
    return rate, data


def transient(rate, data, around, search=0.4):
    """The loudest 10 ms within `search` s of `around` (s): its time, level (dBFS) and rise over the 200 ms before."""
    hop = rate // 100
    rms = []
    for i in range(0, len(data) - hop, hop):
        chunk = data[i:i + hop]
        rms.append(math.sqrt(sum(x * x for x in chunk) / hop) / 32768.0)
    lo, hi = max(20, int((around - search) * 100)), min(len(rms), int((around + search) * 100))
    if lo >= hi:
        return None
    k = max(range(lo, hi), key=lambda j: rms[j])
    before = sum(rms[k - 20:k - 2]) / 18
    db = lambda x: 20 * math.log10(max(x, 1e-9))
    return k / 100.0, db(rms[k]), db(rms[k]) - db(before)


def run_ride(name, seconds, script, game, assets, out):
    replay = os.path.join(out, f"{name}.jsonl")
    wav = os.path.join(out, f"{name}.wav")
    conf = os.path.join(out, f"{name}.alsoft.conf")
    state = os.path.join(out, f"{name}.state")
    write_replay(replay, script)
    with open(conf, "w") as f:
        f.write(f"[general]\ndrivers=wave\nfrequency=44100\nchannels=mono\n[wave]\nfile={wav}\n")
    env = dict(os.environ, ALSOFT_CONF=conf)
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", game, "--scene", "FreeRide", "--replay-input", replay,
           "--seconds", str(seconds), "--log-level", "debug", "--width", "960", "--height", "540", "--assets", assets,
           "--data-dir", os.path.join(out, f"{name}.data"), "--state-dir", state]
    subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=seconds * 20 + 60)
    log = os.path.join(state, "freewheel.log")
    lines = open(log).read().splitlines()
    opened = next((clock(m) for m in map(DEVICE.match, lines) if m), None)
    if opened is None:
        sys.exit(f"{name}: no OpenAL device in {log}")
    return wav, opened, lines


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", default="build/release/src/app/freewheel")
    ap.add_argument("--assets", default="assets")
    ap.add_argument("--out", default="/tmp/sound_check")
    ap.add_argument("--rides", default=",".join(RIDES), help="which rides, comma separated")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    ref_pedal_bins = spectrum(os.path.join(args.assets, "Sounds/Pedalling.wav"))
    ref_pedal = centroid(ref_pedal_bins)
    ref_click = peak(spectrum(os.path.join(args.assets, "Sounds/FreeWheel.wav")), 2000, 6000)
    print(f"clips at pitch 1: pedalling centroid {ref_pedal:.0f} Hz, free-wheel click tone {ref_click:.0f} Hz")
    print(f"check: the pedalling clip matched against itself plays at {scale_match(ref_pedal_bins, ref_pedal_bins):.2f}")
    for name in args.rides.split(","):
        seconds, script = RIDES[name]
        wav, opened, lines = run_ride(name, seconds, script, args.game, args.assets, args.out)
        rate, data = read_mono(wav)
        print(f"\n{name}: {wav}, {len(data) / rate:.2f} s at {rate} Hz")
        thumps = [clock(m) - opened for m in map(THUMP.match, lines) if m]
        print("  game s  wav s   m/s | pedalling: set  vol  heard | free wheel: set  vol  heard")
        for m in map(STATUS.match, lines):
            if not m:
                continue
            at = clock(m) - opened
            game_t, v, pp, pv, fp, fv = (float(m.group(i)) for i in range(4, 10))
            if at < 0.3 or at > len(data) / rate - 0.3:
                continue
            if any(abs(at - t) < 0.3 for t in thumps):
                pv = fv = 0.0  # a thump in the window: its spectrum is no loop's
            bins = spectrum(wav, at - 0.25, 0.5)
            heard_pedal = scale_match(bins, ref_pedal_bins) if pv >= 0.9 and fv <= 0.05 else None
            heard_free = peak(bins, 0.95 * ref_click, 3.1 * ref_click) / ref_click if fv >= 0.9 else None
            fmt = lambda x: f"{x:5.2f}" if x is not None else "    -"
            print(f"  {game_t:6.2f} {at:6.2f} {v:5.1f} |       {pp:5.2f} {float(m.group(7)):4.2f} {fmt(heard_pedal)} |        "
                  f"{fp:5.2f} {float(m.group(9)):4.2f} {fmt(heard_free)}")
        for m in map(THUMP.match, lines):
            if not m:
                continue
            at = clock(m) - opened
            hit = transient(rate, data, at)
            if hit:
                print(f"  thump logged at wav {at:.2f} s ({m.group(4)} N at {m.group(5)} m/s): loudest 10 ms at "
                      f"{hit[0]:.2f} s, {hit[1]:.1f} dBFS, {hit[2]:+.1f} dB over the 200 ms before")


if __name__ == "__main__":
    main()
