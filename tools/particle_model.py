#!/usr/bin/env python3
"""An independent model of the script particle system's arithmetic: the random generator,
the draws of one new particle and one simulation tick. It prints the values the particle
tests expect (tests/bindings/lindrel/objects/sprite/particles/particle_simulation_test.cpp), so a
change to the C++ arithmetic that is not made here too shows up as a failing row.

Run: python3 tools/particle_model.py
"""
import math
import struct


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Draws:
    def __init__(self, state):
        self.state = state

    def next(self):
        self.state = (self.state * 5 + 0x9A731651) & 0xFFFFFFFF
        return self.state >> 8

    def range(self, base, width):
        return (self.next() & 0xFFF) * width / 4096.0 + base

    def unit(self):
        return (self.next() & 0xFFF) / 4096.0

    def signed(self):
        return ((self.next() & 0x7FFF) - 16384.0) / 16384.0


def generate(p, draws, image_count, ox, oy):
    q = {}
    d = draws.next()
    q["image"] = d % image_count if image_count else 0
    dx = draws.signed() * p["rGenWidth"]
    dy = draws.signed() * p["rGenHeight"]
    speed = draws.range(p["rGenVelocity"], p["rGenVelocityRange"])
    direction = draws.range(p["rGenAngle"], p["rGenAngleRange"]) * 0.017453292519943295
    factor = draws.range(1.0, p["rGenSpeedRange"])
    q["velocity"] = [f32(f32(factor * p["vGenSpeed"][0]) + f32(speed * math.cos(direction))),
                     f32(f32(factor * p["vGenSpeed"][1]) + f32(speed * math.sin(direction)))]
    q["angularSpeed"] = draws.range(p["rRevSpeed"], p["rRevSpeedRange"])
    q["zoom"] = draws.range(p["rZoom"], p["rZoomRange"])
    q["flicker"] = []
    for k in range(2):
        fl = p["pfFlickness"][k]
        q["flicker"].append((draws.range(fl[0], fl[1]), draws.range(fl[2], fl[3])))
    vx, vy = q["velocity"]
    square = f32(f32(vx * vx) + f32(vy * vy))
    if square < f32(1e-5):
        theta = f32(f32(6.2831852) * f32(draws.unit()))
        q["sway"] = [f32(math.cos(theta)), f32(math.sin(theta))]
    else:
        k = f32(1.0 / math.sqrt(square))
        q["sway"] = [f32(vy * k), f32(-vx * k)]
    q["phase"] = draws.unit() * 6.283185307179586
    q["base"] = [f32(f32(dx) + ox), f32(f32(dy) + oy)]
    q["position"] = list(q["base"])
    q["age"] = 0
    q["angle"] = 0.0
    q["drift"] = [0.0, 0.0]
    return q


def step(p, q, dt):
    dt_sec = dt * 0.001
    q["age"] += dt
    if p["rShrink"] != 0:
        shrink = f32((1.0 - p["rShrink"]) ** dt_sec)
        q["velocity"] = [f32(v * shrink) for v in q["velocity"]]
    for axis in range(2):
        q["drift"][axis] = f32(q["drift"][axis] + f32(p["vGravity"][axis] * dt_sec))
        b = f32(q["base"][axis] + f32(q["velocity"][axis] * dt_sec))
        b = f32(b + q["drift"][axis])
        q["base"][axis] = f32(b + f32(p["vStream"][axis] * dt_sec))
    q["angle"] += q["angularSpeed"] * dt_sec
    t = q["age"] * 0.006283185307179587
    sway = 0.0
    for amplitude, period in q["flicker"]:
        if amplitude != 0 and period != 0:
            sway += amplitude * math.sin(t / period + q["phase"])
    q["position"] = [f32(f32(sway * q["sway"][a]) + q["base"][a]) for a in range(2)]


PARAMETERS = {
    "rGenWidth": 40.0, "rGenHeight": 10.0, "rGenAngle": 30.0, "rGenAngleRange": 60.0,
    "rGenVelocity": 100.0, "rGenVelocityRange": 50.0, "rGenSpeedRange": 0.5,
    "vGenSpeed": [f32(5.0), f32(-3.0)], "rRevSpeed": 90.0, "rRevSpeedRange": 10.0,
    "rZoom": 1.0, "rZoomRange": 0.5, "pfFlickness": [(4.0, 2.0, 0.5, 0.25), (0.0, 0.0, 0.0, 0.0)],
    "rShrink": 0.5, "vGravity": [f32(0.0), f32(98.0)], "vStream": [f32(-10.0), f32(0.0)],
}
SEED = 0x12345678
ORIGIN = (f32(100.0), f32(50.0))


def main():
    draws = Draws(SEED)
    q = generate(PARAMETERS, draws, 3, *ORIGIN)
    print("after generation: randomState 0x%08X" % draws.state)
    for key in ("image", "base", "velocity", "angularSpeed", "zoom", "flicker", "sway", "phase"):
        print("  %s = %r" % (key, q[key]))
    step(PARAMETERS, q, 16)
    print("after a 16 ms tick:")
    for key in ("age", "base", "position", "velocity", "drift", "angle"):
        print("  %s = %r" % (key, q[key]))
    # The zero-velocity case makes one draw more.
    still = Draws(SEED)
    generate({**PARAMETERS, "rGenVelocity": 0.0, "rGenVelocityRange": 0.0, "vGenSpeed": [0.0, 0.0]}, still, 3, *ORIGIN)
    print("still emission: randomState 0x%08X" % still.state)


if __name__ == "__main__":
    main()
