#!/usr/bin/env python3
"""Writes room-36.json and room-36-slow-link.json: the demo-placed network
(its adapter and four loudspeakers as they stand) and 32 more two-way
monitors, the same network on the demo's link and on a 50 ms one. Both name
room-36.kjv, which the setup writer makes (tests/controller/setupfiles/
RoomScenarioTest.cpp, with TQX_WRITE_DEMO_SETUP=1).

Run from anywhere: python3 sim/scenarios/make_room_36.py
"""

import json
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
EXTRA_MONITORS = 32
FIRST_EXTRA_SERIAL = 2000200
SLOW_LINK_MS = 50.0


def monitor(number, serial):
    return {
        "name": "Monitor %d" % number,
        "model": "K203A", "type": "2", "serial": serial, "generation": 2,
        "hardwareVersion": "0.2.0", "microVersion": "1.4.5.2831", "dspVersion": "2831",
        "sensitivityDb": 110.0, "distanceM": 3.0,
    }


def room(description, latency_ms):
    demo = json.loads((HERE / "demo-placed.json").read_text())
    scenario = {
        "version": 1,
        "description": description,
        "setupFile": "room-36.kjv",
        "adapter": demo["adapter"],
        "link": {"latencyMs": latency_ms if latency_ms is not None else demo["link"]["latencyMs"]},
        "loudspeakers": demo["loudspeakers"]
        + [monitor(5 + i, FIRST_EXTRA_SERIAL + i) for i in range(EXTRA_MONITORS)],
    }
    return scenario


def write(name, scenario):
    # One loudspeaker a line: the list stays readable at 36 entries.
    speakers = scenario.pop("loudspeakers")
    text = json.dumps(scenario, indent=4)[:-2]
    lines = ",\n".join("        " + json.dumps(s) for s in speakers)
    text += ',\n    "loudspeakers": [\n' + lines + "\n    ]\n}\n"
    json.loads(text)
    (HERE / name).write_text(text)


write("room-36.json", room(
    "A room of 36 loudspeakers with its setup: the demo's four and 32 more two-way monitors, "
    "all placed on a grid of seven rings; groups Room A and Room B of 18 loudspeakers each.", None))
write("room-36-slow-link.json", room(
    "room-36.json on a link of 50 ms: a group switch walks 36 loudspeakers for about a minute.", SLOW_LINK_MS))
