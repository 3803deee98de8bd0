#!/usr/bin/env python3
"""Writes tests/motion/controller_vectors.inc: f32 expectations of the motion controllers.

An independent transcription of the tween, angle tween and frame-route travel arithmetic,
every f32 step rounded through `struct`. Exponents are 1 and 2 only, where powf is exact
after rounding.

  tools/gen_motion_controller_vectors.py [OUT]
"""
import os
import struct
import sys


def f(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def powf(x, e):
    return f(f(x) ** f(e))


TURN = f(6.2832)
PI = f(3.1415927)
TWO_PI = f(6.2831855)


def wrap(a):
    a = f(a)
    while a < 0:
        a = f(a + TURN)
    while a >= TURN:
        a = f(a - TURN)
    return a


def tween(start, goal, duration, exponent, dt, steps):
    """A vector tween of one component set to goal while idle at start."""
    frame, out = f(start), []
    speed, tick = f(1 / f(duration)), f(0)
    prev, target, moving = frame, f(goal), True
    for _ in range(steps):
        if moving:
            tick = f(f(f(dt) * speed) + tick)
            if tick >= 1:
                frame, moving = target, False
            else:
                e = powf(tick, exponent)
                frame = f(f(f(target - prev) * e) + prev)
        out.append(frame)
    return out


def angle_tween(start, goal, duration, exponent, dt, steps):
    angle, out = wrap(start), []
    c = wrap(goal)
    phase = 0
    target = speed = tick = begin = 0.0
    for _ in range(steps):
        if phase == 0 and c is not None:
            begin = angle
            if c > angle and f(c - angle) > PI:
                c = f(c - TWO_PI)
            if c <= angle and f(angle - c) > PI:
                c = f(c + TWO_PI)
            target, speed, tick, phase, c = c, f(1 / f(duration)), f(0), 1, None
        elif phase == 1:
            tick = f(tick + f(f(dt) * speed))
            if tick >= 1:
                angle, phase = wrap(target), 0
            else:
                angle = wrap(f(f(f(target - begin) * powf(tick, exponent)) + begin))
        out.append(angle)
    return out


def eye_travel(segments, length, duration, exponent, dt, steps):
    """The eye's travel over a found route: several states per update."""
    out = []
    speed = f(1 / f(duration))
    done = f(0)
    segs = list(segments)
    phase, frame, target, direction = 1, 0.0, 0.0, 1.0
    for _ in range(steps):
        while True:
            if phase == 1:
                if not segs:
                    phase = 0
                    break
                a, b = segs.pop(0)
                frame = f(a)
                if a == b:
                    break
                target, direction, phase = f(b), (-1.0 if f(b - a) < 0 else 1.0), 2
            elif phase == 2:
                s = powf(f(done / length), f(1 / f(exponent)))
                s = f(s + f(speed * f(dt)))
                delta = f(f(f(length) * powf(s, exponent)) - done)
                frame = f(frame + f(direction * delta))
                if (direction > 0 and frame >= target) or (direction < 0 and frame <= target):
                    frame, phase = target, 1
                    continue
                done = f(done + delta)
                break
            else:
                break
        out.append(frame)
    return out


def row(name, values):
    body = ", ".join(repr(v) + "f" if v != int(v) else "%.1ff" % v for v in values)
    return "static const float %s[] = {%s};\n" % (name, body)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "tests", "motion", "controller_vectors.inc")
    text = "// Written by tools/gen_motion_controller_vectors.py; do not edit.\n#pragma once\n"
    text += row("kTweenQuadratic", tween(0.0, 10.0, 10.0, 2.0, 1.0, 11))
    text += row("kTweenLinearThird", tween(1.0, -2.0, 3.0, 1.0, 0.7, 6))
    text += row("kAngleUpThroughTurn", angle_tween(6.0, 0.5, 4.0, 1.0, 1.0, 6))
    text += row("kAngleDownQuadratic", angle_tween(0.25, 5.5, 3.0, 2.0, 1.0, 5))
    text += row("kEyeRouteQuadratic", eye_travel([(5, 10), (20, 25)], 10.0, 4.0, 2.0, 1.0, 5))
    with open(out, "w", encoding="utf-8") as fh:
        fh.write(text)


if __name__ == "__main__":
    main()
