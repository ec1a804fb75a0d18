#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a few hundred varied simulator scripts, the same ones for the same seed.

    bench/trace_scripts.py OUTDIR [COUNT [SEED]]      (default 300 scripts, seed 1)

Each script NNN.txt comes with NNN.args, the command line options to play it with (one a line,
possibly none). The plays cover every level, reached with --level or through the title window
and victories with `p`; walking, jumps, swings, thrusts and other characters; frame and late
lines; plays that end by quit, by `quit message` in a victory or defeat box, by the end of the
script, or by winning the sixth level; and a few bad scripts, for the messages and exit status.
"""

import random
import sys
from pathlib import Path

TICK_MS = 10
OTHER_CHARS = list("abzPVCX!~0") + ["#"]


class Play:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.t = 0
        self.opened = 0  # a millisecond on the frame ticks' grid of the open level

    def at(self, t, text):
        self.t = max(self.t, t)
        self.lines.append(f"{self.t} {text}")

    def later(self, lo, hi):
        return self.t + self.rng.randint(lo, hi)

    def on_tick(self, t):
        """The first frame tick of the open level at or after t."""
        k = max(1, -(-(t - self.opened) // TICK_MS))
        return self.opened + k * TICK_MS

    def walk(self, seconds):
        rng = self.rng
        end = self.t + int(seconds * 1000)
        held = set()
        while self.t < end:
            t = self.later(1, 400)
            r = rng.random()
            if r < 0.35:
                code = rng.choice((37, 39))
                verb = "up" if code in held and rng.random() < 0.7 else "down"
                (held.discard if verb == "up" else held.add)(code)
                self.at(t, f"{verb} {code}")
            elif r < 0.55:
                self.at(t, "press v")
            elif r < 0.68:
                self.at(t, "press c")
            elif r < 0.80:
                self.at(t, "press x")
            elif r < 0.84:
                self.at(t, f"press {rng.choice(OTHER_CHARS)}")
            elif r < 0.88:
                self.at(t, f"down {rng.choice((13, 32, 38, 40, 65, 86))}")
            elif r < 0.91:
                self.frame(t)
            elif r < 0.95:
                self.late(t)
            elif r < 0.97:
                self.lines.append("  # a comment between events")
            else:
                # Two events in the same millisecond.
                self.at(t, "press v")
                self.at(t, rng.choice(("press c", "down 39", "up 39", "press x")))
        for code in sorted(held):
            if rng.random() < 0.5:
                self.at(self.later(0, 50), f"up {code}")

    def frame(self, t):
        rng = self.rng
        top = rng.choice((0, 0, 120, -90, 375.5, 1e3, 2400))
        height = rng.choice((9000, 9000, 8400, 10200.25, 6000, 4500, 12000))
        self.at(t, f"frame {top} {height}")

    def late(self, t):
        # The clock held up: SINCE at or after the previous line's millisecond.
        since = self.rng.randint(self.t, t)
        self.at(t, f"late {since}")

    def win(self, exact):
        """`p`, at a frame tick when exact, so the victory box shows in that millisecond."""
        t = self.later(1, 300)
        if exact:
            t = self.on_tick(t)
        self.at(t, "press p")
        victory = self.on_tick(self.t)
        self.opened = victory
        return victory

    def start_from_title(self):
        rng = self.rng
        t = self.later(0, 200)
        if rng.random() < 0.3:
            self.at(t, "click controls")
        self.at(self.later(0, 300), "click next")
        if rng.random() < 0.2:
            self.at(self.later(0, 100), "click next")
        self.at(self.later(0, 300), "click kill")
        self.opened = self.t

    def ending(self):
        rng = self.rng
        r = rng.random()
        if r < 0.35:
            self.at(self.later(0, 2000), "quit")
        elif r < 0.45:
            pass  # the script just ends
        elif r < 0.55:
            self.at(self.later(0, 500), "quit message")  # no box there: nothing after it
        else:
            victory = self.win(exact=True)
            self.at(victory, "quit message")


def script(rng, n):
    """The lines and options of script number n."""
    play = Play(rng)
    args = []
    kind = n % 10
    if rng.random() < 0.15:
        args += ["--frame-top", str(rng.choice((0, 150, -300, 12.5)))]
    if rng.random() < 0.15:
        args += ["--frame-height", str(rng.choice((9000, 7000, 11000.5, 3000)))]
    if n % 3 == 0:
        args += ["--level", str(rng.randint(1, 6))]
        if rng.random() < 0.5:
            play.at(0, "press p" if rng.random() < 0.3 else "down 39")
    else:
        play.start_from_title()
    if kind == 9:
        # Through every level that is left by winning each, then the end of the game.
        for _ in range(6):
            play.walk(rng.uniform(0, 0.6))
            play.win(exact=rng.random() < 0.5)
        play.at(play.later(0, 500), "press v")
        play.at(play.later(0, 500), "quit")
        return play.lines, args
    rounds = rng.randint(1, 4)
    for _ in range(rounds):
        play.walk(rng.uniform(0.2, 12 if rng.random() < 0.8 else 60))
        r = rng.random()
        if r < 0.3:
            play.win(exact=rng.random() < 0.5)
        elif r < 0.45:
            # Back through the title after a defeat or at any time.
            play.start_from_title()
    play.ending()
    return play.lines, args


def bad_script(rng, n):
    """A script the simulator refuses, or plays up to its end."""
    good = [f"{i * 100} press v" for i in range(1, 5)]
    bad = rng.choice(
        (
            "250 press vv",
            "50 jump",
            "x press v",
            "100",
            "200 click start",
            "300 late 400",
            "10 frame top 9000",
            "20 down 3.5",
            "5 quit now",
        )
    )
    lines = good[:2] + [bad] + good[2:]
    if n // 40 % 2:
        lines = ["400 press c", "300 press v"]  # the time goes back
    return lines, ["--level", "1"] if n % 3 else []


def main():
    if len(sys.argv) < 2 or len(sys.argv) > 4:
        sys.exit("usage: trace_scripts.py OUTDIR [COUNT [SEED]]")
    out = Path(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(seed)
    for n in range(count):
        lines, args = bad_script(rng, n) if n % 40 == 39 else script(rng, n)
        (out / f"{n:03d}.txt").write_text("".join(line + "\n" for line in lines))
        (out / f"{n:03d}.args").write_text("".join(a + "\n" for a in args))


if __name__ == "__main__":
    main()
