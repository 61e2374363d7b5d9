#!/usr/bin/env python3
"""Frame work time, drawing and memory of one race per device profile, as a table.

Runs the game under Xvfb at 1280x720 with the bot on a level for a stretch of game time, once
per shipped device profile (assets/devices) and once as this machine with no profile, and
prints one row each from the run's --profile-time report and its log. Measured, not asserted:
the numbers depend on this machine.

    python3 bench/device_table.py [--game build/release/src/app/freewheel] [--level 10]
                                  [--seconds 30] [--profiles phone_1gb,none] [-- extra game options]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def number(pattern, text, default=None):
    m = re.search(pattern, text)
    return float(m.group(1)) if m else default


def run(game, profile, level, seconds, extra, keep):
    scratch = tempfile.mkdtemp(prefix="fw-device-table-")
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", game, "--autoplay", "--level", str(level),
           "--profile-time", str(seconds), "--profile-after", f"autoplay: tap to start on level {level}", "--width", "1280", "--height", "720", "--offline", "--no-sound",
           "--seed", "1", "--data-dir", scratch + "/data", "--state-dir", scratch + "/state"] + extra
    if profile != "none":
        cmd += ["--device-profile", profile]
    env = dict(os.environ, XDG_CONFIG_HOME=scratch + "/config")
    p = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=seconds * 20 + 120)
    out = p.stdout + p.stderr
    log = ""
    try:
        with open(scratch + "/state/freewheel.log", errors="replace") as f:
            log = f.read()
    except OSError:
        pass
    if keep:
        print(f"{profile}: kept {scratch}", file=sys.stderr)
    else:
        shutil.rmtree(scratch, ignore_errors=True)
    verdict = re.search(r"\[QUALITY KILLER\] IsLowRam[^\n]*", log)
    quality = re.search(r"quality at the end: level (\d+) \((\w+)\) \| shadows (\w+) \| MSAA (\d+) \| texture mip limit (\d+) \| "
                        r"target frame rate (-?\d+)", out)
    work = re.search(r"work times[^:]*: median ([\d.]+) ms \| p95 ([\d.]+) ms \| p99 ([\d.]+) ms \| max ([\d.]+) ms \| "
                     r"worst after the first second ([\d.]+) ms", out)
    cpu = re.search(r"main thread's CPU: median ([\d.]+) ms, p99 ([\d.]+) ms", out)
    frames = re.search(r"frame times over (\d+) frames: median ([\d.]+) ms", out)
    return {
        "profile": profile,
        "exit": p.returncode,
        "verdict": verdict.group(0) if verdict else "-",
        "quality": (f"{quality.group(1)} {quality.group(2)}, shadows {quality.group(3)}, MSAA {quality.group(4)}, "
                    f"mips -{quality.group(5)}, cap {quality.group(6)}") if quality else "?",
        "work": [float(work.group(i)) for i in range(1, 6)] if work else None,
        "cpu": [float(cpu.group(1)), float(cpu.group(2))] if cpu else [float("nan")] * 2,
        "frames": int(frames.group(1)) if frames else 0,
        "frameMedian": float(frames.group(2)) if frames else 0,
        "over100": number(r"over 100 ms: (\d+)", out, -1),
        "worstLate": number(r"worst frame after the first second: ([\d.]+) ms", out, 0),
        "draws": number(r"draw calls per frame: mean (\d+)", out, 0),
        "triangles": number(r"triangles per frame: mean (\d+)", out, 0),
        "sceneKB": number(r"texture memory: ([\d.]+) KB scene", out, 0),
        "uiKB": number(r"KB scene \(mipmapped\), ([\d.]+) KB UI", out, 0),
        "rssMB": number(r"peak resident memory: ([\d.]+) MB", out, 0),
        "summary": next((l for l in out.splitlines() if l.startswith("frames ")), ""),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", default=os.path.join(ROOT, "build/release/src/app/freewheel"))
    ap.add_argument("--level", type=int, default=10)
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--profiles", help="comma-separated profile names, 'none' for this machine (default: all)")
    ap.add_argument("--keep", action="store_true", help="keep each run's scratch folder (logs, screenshots)")
    ap.add_argument("extra", nargs="*", help="more game options, after --")
    a = ap.parse_args()
    if a.profiles:
        profiles = a.profiles.split(",")
    else:
        names = sorted(f[:-5] for f in os.listdir(os.path.join(ROOT, "assets/devices")) if f.endswith(".json"))
        profiles = names + ["none"]
    rows = [run(a.game, p, a.level, a.seconds, a.extra, a.keep) for p in profiles]

    head = ("profile", "quality reached", "work median", "p95", "p99", "worst", "worst >1s", "main CPU median", "p99",
            "frame median",
            "frames >100ms", "worst frame >1s", "draws", "triangles", "tex scene KB", "tex UI KB", "peak RSS MB")
    print(" | ".join(head))
    print("|".join("---" for _ in head))
    for r in rows:
        w = r["work"] or [float("nan")] * 5
        print(" | ".join([r["profile"], r["quality"]] + [f"{x:.2f}" for x in w + r["cpu"]] +
                         [f"{r['frameMedian']:.2f}", f"{int(r['over100'])}", f"{r['worstLate']:.1f}",
                          f"{r['draws']:.0f}", f"{r['triangles']:.0f}", f"{r['sceneKB']:.1f}", f"{r['uiKB']:.1f}",
                          f"{r['rssMB']:.0f}"]))
    print()
    for r in rows:
        print(f"{r['profile']}: exit {r['exit']}, {r['frames']} frames; {r['verdict']}")
        if r["summary"]:
            print(f"  {r['summary']}")
    return 0 if all(r["exit"] == 0 for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
