#!/usr/bin/env python3
"""Balance report of a `freewheel --simulate` run: reads DIR/races.csv and writes PNG plots and
DIR/report.html with a per-level summary table.

    python3 tools/balance_report.py DIR

Plots: the player's place over time for a few races, finish times per level and skill, and
the distribution of final places per skill.
"""
import csv
import html
import os
import statistics
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SKILL_ORDER = ["perfect", "average", "weak"]
COLOURS = {"perfect": "#2a7de1", "average": "#2bb673", "weak": "#e8702a"}


def ordinal(n):
    n = int(round(n))
    if n <= 0:
        return str(n)
    if 11 <= n % 100 <= 13:
        return f"{n}th"
    return f"{n}{ {1: 'st', 2: 'nd', 3: 'rd'}.get(n % 10, 'th') }"


def load(path):
    rows = []
    with open(path, newline="") as f:
        for r in csv.DictReader(f):
            r["level"] = int(r["level"])
            r["seed"] = int(r["seed"])
            r["finished"] = r["finished"] == "1"
            r["finish_time"] = float(r["finish_time"])
            r["final_rank"] = int(r["final_rank"])
            r["rank_changes"] = int(r["rank_changes"])
            r["overtakes"] = int(r["overtakes"])
            r["hits"] = int(r["hits"])
            r["booster"] = int(r["booster"])
            r["ranks"] = [int(x) for x in r["ranks_per_second"].split()]
            rows.append(r)
    return rows


def skills_of(rows):
    present = {r["skill"] for r in rows}
    return [s for s in SKILL_ORDER if s in present] + sorted(present - set(SKILL_ORDER))


def plot_rank_over_time(rows, out):
    levels = sorted({r["level"] for r in rows})
    picks = [levels[0], levels[len(levels) // 2], levels[-1]] if levels else []
    picks = list(dict.fromkeys(picks))
    fig, axes = plt.subplots(1, max(len(picks), 1), figsize=(5 * max(len(picks), 1), 4), squeeze=False)
    for ax, level in zip(axes[0], picks):
        for skill in skills_of(rows):
            race = next((r for r in rows if r["level"] == level and r["skill"] == skill), None)
            if race and race["ranks"]:
                ax.step(range(len(race["ranks"])), race["ranks"], where="post", label=f"{skill} (seed {race['seed']})",
                        color=COLOURS.get(skill))
        ax.set_title(f"level {level}: place over the race")
        ax.set_xlabel("seconds")
        ax.set_ylabel("place")
        ax.invert_yaxis()
        ax.grid(alpha=0.3)
        ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "rank_over_time.png"), dpi=90)
    plt.close(fig)


def plot_finish_times(rows, out):
    levels = sorted({r["level"] for r in rows})
    skills = skills_of(rows)
    fig, ax = plt.subplots(figsize=(max(8, len(levels) * 0.7), 4.5))
    width = 0.8 / max(len(skills), 1)
    for i, skill in enumerate(skills):
        data = [[r["finish_time"] for r in rows if r["level"] == l and r["skill"] == skill] or [0] for l in levels]
        pos = [x + (i - (len(skills) - 1) / 2) * width for x in range(len(levels))]
        bp = ax.boxplot(data, positions=pos, widths=width * 0.9, patch_artist=True, manage_ticks=False)
        for box in bp["boxes"]:
            box.set_facecolor(COLOURS.get(skill, "#999"))
            box.set_alpha(0.7)
        ax.plot([], [], color=COLOURS.get(skill, "#999"), label=skill, linewidth=6)
    ax.set_xticks(range(len(levels)))
    ax.set_xticklabels([str(l) for l in levels])
    ax.set_xlabel("level")
    ax.set_ylabel("finish time, s")
    ax.set_title("finish time per level and skill")
    ax.grid(axis="y", alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(os.path.join(out, "finish_times.png"), dpi=90)
    plt.close(fig)


def plot_final_ranks(rows, out):
    levels = sorted({r["level"] for r in rows})
    skills = skills_of(rows)
    fig, axes = plt.subplots(1, len(skills), figsize=(4.5 * len(skills), 4), squeeze=False, sharey=True)
    max_rank = max((r["final_rank"] for r in rows), default=1)
    for ax, skill in zip(axes[0], skills):
        # Stacked bars: per level, how many races ended in each place.
        bottom = [0] * len(levels)
        cmap = plt.get_cmap("viridis", max_rank)
        for place in range(1, max_rank + 1):
            counts = [sum(1 for r in rows if r["level"] == l and r["skill"] == skill and r["final_rank"] == place)
                      for l in levels]
            ax.bar(range(len(levels)), counts, bottom=bottom, color=cmap(place - 1), label=ordinal(place))
            bottom = [b + c for b, c in zip(bottom, counts)]
        ax.set_title(f"{skill}: final place per level")
        ax.set_xticks(range(len(levels)))
        ax.set_xticklabels([str(l) for l in levels], fontsize=7)
        ax.set_xlabel("level")
    axes[0][0].set_ylabel("races")
    axes[0][-1].legend(fontsize=7, title="place")
    fig.tight_layout()
    fig.savefig(os.path.join(out, "final_ranks.png"), dpi=90)
    plt.close(fig)


def summary(rows):
    table = []
    for level in sorted({r["level"] for r in rows}):
        for skill in skills_of(rows):
            rs = [r for r in rows if r["level"] == level and r["skill"] == skill]
            if not rs:
                continue
            table.append({
                "level": level, "skill": skill, "races": len(rs),
                "wins": sum(1 for r in rs if r["final_rank"] == 1),
                "rank": statistics.mean(r["final_rank"] for r in rs),
                "changes": statistics.mean(r["rank_changes"] for r in rs),
                "overtakes": statistics.mean(r["overtakes"] for r in rs),
                "time": statistics.mean(r["finish_time"] for r in rs),
                "hits": statistics.mean(r["hits"] for r in rs),
                "unfinished": sum(1 for r in rs if not r["finished"]),
            })
    return table


BANDS = [("early", 1, 5), ("middle", 6, 12), ("late", 13, 10 ** 6)]


def headline(rows):
    """Per skill and band of levels: wins, podiums, mean place, rank changes and the spread of
    finish times, the numbers a designer reads first."""
    out = []
    for skill in skills_of(rows):
        for band, lo, hi in BANDS:
            rs = [r for r in rows if r["skill"] == skill and lo <= r["level"] <= hi]
            if not rs:
                continue
            times = sorted(r["finish_time"] for r in rs if r["finished"])
            out.append({
                "skill": skill, "band": band,
                "levels": f"{min(r['level'] for r in rs)}-{max(r['level'] for r in rs)}", "races": len(rs),
                "wins": sum(1 for r in rs if r["final_rank"] == 1),
                "podiums": sum(1 for r in rs if r["final_rank"] <= 3),
                "rank": statistics.mean(r["final_rank"] for r in rs),
                "changes": statistics.mean(r["rank_changes"] for r in rs),
                "unfinished": sum(1 for r in rs if not r["finished"]),
                "times": (times[0], statistics.median(times), times[-1]) if times else None,
            })
    return out


def headline_lines(heads):
    lines = []
    for h in heads:
        t = h["times"]
        spread = f"finish {t[0]:.0f}/{t[1]:.0f}/{t[2]:.0f} s (min/median/max)" if t else "no finish"
        lines.append(f"{h['skill']} {h['band']} (levels {h['levels']}): wins {h['wins']}/{h['races']}, "
                     f"podiums {h['podiums']}, mean place {h['rank']:.2f}, {h['changes']:.1f} rank changes, "
                     f"{spread}, unfinished {h['unfinished']}")
    return lines


def write_html(rows, table, out):
    lines = []
    for t in table:
        lines.append(f"level {t['level']}: {t['skill']} rider finishes {ordinal(t['rank'])} on average, "
                     f"{t['changes']:.0f} rank changes, wins {t['wins']} of {t['races']}")
    by_skill = defaultdict(lambda: [0, 0])
    for r in rows:
        by_skill[r["skill"]][0] += r["final_rank"] == 1
        by_skill[r["skill"]][1] += 1
    head = ", ".join(f"{s} wins {w} of {n}" for s, (w, n) in ((s, by_skill[s]) for s in skills_of(rows)))
    cells = "\n".join(
        "<tr>" + "".join(f"<td>{html.escape(str(v))}</td>" for v in (
            t["level"], t["skill"], t["races"], t["wins"], f"{t['rank']:.2f}", f"{t['changes']:.1f}",
            f"{t['overtakes']:.1f}", f"{t['time']:.1f}", f"{t['hits']:.1f}", t["unfinished"])) + "</tr>"
        for t in table)
    doc = f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Freewheel balance report</title>
<style>body{{font-family:sans-serif;margin:2em}}table{{border-collapse:collapse}}
td,th{{border:1px solid #ccc;padding:3px 8px;text-align:right}}img{{max-width:100%}}</style></head>
<body><h1>Balance report</h1>
<p>{len(rows)} races. {html.escape(head)}.</p>
<ul>{''.join(f'<li>{html.escape(l)}</li>' for l in headline_lines(headline(rows)))}</ul>
<h2>Place over the race</h2><img src="rank_over_time.png">
<h2>Finish times</h2><img src="finish_times.png">
<h2>Final places</h2><img src="final_ranks.png">
<h2>Per level</h2>
<ul>{''.join(f'<li>{html.escape(l)}</li>' for l in lines)}</ul>
<table><tr><th>level</th><th>skill</th><th>races</th><th>wins</th><th>mean place</th><th>rank changes</th>
<th>overtakes</th><th>finish s</th><th>hits</th><th>unfinished</th></tr>
{cells}
</table></body></html>
"""
    with open(os.path.join(out, "report.html"), "w") as f:
        f.write(doc)
    return lines


def main():
    if len(sys.argv) != 2:
        print("usage: balance_report.py DIR (the folder with races.csv)", file=sys.stderr)
        return 2
    out = sys.argv[1]
    path = os.path.join(out, "races.csv")
    try:
        rows = load(path)
    except (OSError, ValueError, KeyError) as e:
        print(f"balance_report: {path}: {e}", file=sys.stderr)
        return 1
    if not rows:
        print(f"balance_report: {path}: no races", file=sys.stderr)
        return 1
    plot_rank_over_time(rows, out)
    plot_finish_times(rows, out)
    plot_final_ranks(rows, out)
    for line in write_html(rows, summary(rows), out):
        print(line)
    for line in headline_lines(headline(rows)):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
