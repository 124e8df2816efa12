#!/usr/bin/env python3
"""Writes content/levels/level2.json, the tool rig's level ("Switchback").

The layout is data here so that distances stay consistent: every piece is
placed by distance along the track, the input scripts in tests/levels/ steer
by the same distances (the runner starts 1.47 s after launch and runs 70 a
second on the flat track). Run from the repository root:
    python3 scripts/make_level2.py
The scenery block is kept from the file as it stands.
"""
import json
import re

from level_pieces import box

OUT = "content/levels/level2.json"
TRACK = "/Track:TrackPath"
RUNNER = "/KeyArea/CarPlayer"
RIG = "/KeyArea/CarPlayer/Rig"
RAIL_AT, RAIL_DROP = 1100, 20
DROP_END = RAIL_AT + 234  # 0.2 a frame at 30 frames a second and 70 a second: 20 over 233
# The rail ends before the slide reaches the bottom: a later RailEnd would start
# the slide again from the top.
RAIL_END = RAIL_AT + 200
# The finish and the wall sit near the track's end (1860), so the progress
# bar is nearly full when the run ends.
FINISH = 1800
WALL = FINISH + 45
TRACK_END = 1860
# The level's look: a lagoon at night (the Look object, last, sets the sky and
# light; the floors and the scenery wear the night's materials).
FLOOR_LOOK = {"Surface:MeshRenderer.material": "RoadNight", "EdgeL:MeshRenderer.material": "RoadEdgeNight",
              "EdgeR:MeshRenderer.material": "RoadEdgeNight", "Base:MeshRenderer.material": "BaseNight"}
SCENERY_LOOK = {"Ground": "GroundNight", "Wood": "WoodNight", "Sand": "SandNight", "Water": "WaterNight"}


def place(d, lateral=0.0, height=0.0):
    c = {"type": "TrackPlacement", "path": TRACK, "distance": round(d, 2)}
    if lateral:
        c["lateral"] = lateral
    if height:
        c["height"] = height
    return c


def height_at(d):
    """The road's height: level, then down the rail to -20."""
    if d <= RAIL_AT:
        return 0.0
    if d >= DROP_END:
        return -RAIL_DROP
    return -RAIL_DROP * (d - RAIL_AT) / (DROP_END - RAIL_AT)


def on_enter(target, type_, op, args=None):
    b = {"target": target, "type": type_, "op": op}
    if args is not None:
        b["args"] = args
    return b


def runner_volume(name, d, binding, length=3.0, width=16.0, lateral=0.0, height=0.0, tall=8.0, visual=None):
    """A volume that calls `binding` when the runner's main volume enters it."""
    o = {
        "name": name,
        "components": [
            place(d, lateral, height),
            {"type": "BoxCollider", "isTrigger": True, "center": [0, tall / 2 - 1, 0], "size": [width, tall, length]},
            {"type": "TriggerEvents", "otherName": "CarTrigger", "onEnter": [binding]},
        ],
    }
    if visual:
        o["children"] = visual
    return o


def floors():
    out = []

    def floor(a, b, scale_x=1.0, lateral=0.0, height=0.0):
        out.append({"template": "prefabs/floor.json", "name": "Floor", "scale": [scale_x, 1, round(b - a, 2)],
                    "set": FLOOR_LOOK, "components": [place((a + b) / 2, lateral, height)]})

    # Level road with a narrow ledge early on (the fall).
    cuts = [-6, 50, 104, 124, 150, 190, 206, 256, 306, 356, 406, 456, 506, 556, 606, 656, 706, 756, 806, 856, 906,
            956, 1006, 1056, RAIL_AT + 4]
    for a, b in zip(cuts, cuts[1:]):
        narrow = 124 <= a < 190
        floor(a - (0 if a == cuts[0] else 4), b, 0.4 if narrow else 1.0)
    # Down the rail: short steps that follow the drop, inside one tall volume.
    d = RAIL_AT
    while d < DROP_END:
        floor(d, d + 28, 1.0, 0, round(height_at(d + 14), 2))
        d += 24
    out.append({"name": "RailFloor", "tag": "FloorRunningTrigger",
                "components": [place((RAIL_AT + DROP_END) / 2 + 4),
                               {"type": "BoxCollider", "isTrigger": True, "center": [0, -11, 0],
                                "size": [16, 32, DROP_END - RAIL_AT + 16]}]})
    d = DROP_END - 4
    while d < TRACK_END + 10:
        floor(d, d + 54, 1.0, 0, -RAIL_DROP)
        d += 50
    return out


def edges():
    out = []
    for side, lat in (("DeathLeft", -11.3), ("DeathRight", 11.3)):
        d = -6
        while d < TRACK_END + 10:
            length = 60
            mid = d + length / 2
            h = height_at(mid)
            e = {"template": "prefabs/deathedge.json", "name": "DeathEdge", "tag": side, "scale": [1, 1, length + 2],
                 "components": [place(mid, lat, h)]}
            if RAIL_AT - 30 < mid < DROP_END + 30:
                e["scale"] = [1, 4, length + 2]  # tall beside the drop
                e["components"][0]["height"] = round(h - 8, 2)
            out.append(e)
            d += length
    return out


def fail_pads():
    spots = [(300, 4), (760, -4), (1450, 4), (1520, -4), (1610, 4), (1690, -4), (1750, 4)]
    return [{"template": "prefabs/failpad.json", "name": "FailPad",
             "components": [place(d, lat, height_at(d))]} for d, lat in spots]


def splash_zones():
    """Thin volumes 4 to 6 under the road: the CarTrigger of a runner that
    falls enters one and plays the runner's FallSplash. None along the rail's
    drop, where the runner's height follows the slide, not the road."""
    play = on_enter(RUNNER + "/FallSplash", "ParticleSystem", "Play")

    def zone(a, b, h):
        return {"name": "SplashZone",
                "components": [place((a + b) / 2, 0, h - 6),
                               {"type": "BoxCollider", "isTrigger": True, "center": [0, 1, 0], "size": [44, 2, b - a]},
                               {"type": "TriggerEvents", "otherName": "CarTrigger", "onEnter": [play]}]}
    out = []
    for a in range(-10, RAIL_AT - 20, 200):
        out.append(zone(a, min(a + 200, RAIL_AT - 20), 0.0))
    for a in range(DROP_END + 10, TRACK_END + 10, 200):
        out.append(zone(a, min(a + 200, TRACK_END + 10), -RAIL_DROP))
    return out


def caps():
    def cap(d, lateral=0.0):
        return runner_volume("ArmCap", d, on_enter(RIG, "LasersController", "CapsHit"), length=3, width=3,
                             lateral=lateral,
                             visual=[box("Gem", [0, 1.4, 0], [0.9, 0.9, 0.9], "CapYellow", rotation=[45, 0, 45])])
    return [cap(60), cap(500)]


def chipper(name, d, length, width, lateral):
    """A chipper: the runner's main volume entering it starts eating the arm
    (ChipperHit); the arm's volume leaving "Chipper" stops it (ChipperOff)."""
    saws = []
    n = max(1, int(length // 6))
    for i in range(n):
        z = -length / 2 + (i + 0.5) * length / n
        saws.append(box("Saw", [0, 0.6, z], [1.6, 0.08, 1.6], "Metal", mesh="Cylinder", rotation=[0, 0, 90]))
    saws.append(box("Bed", [0, 0.05, 0], [width, 0.1, length], "Barrier"))
    return {"name": "Chipper",
            "components": [place(d + length / 2, lateral),
                           {"type": "BoxCollider", "isTrigger": True, "center": [0, 2, 0], "size": [width, 6, length]},
                           {"type": "TriggerEvents", "otherName": "CarTrigger",
                            "onEnter": [on_enter(RUNNER, "CarPlayer", "ChipperHit")]}],
            "children": saws}


def chipper_clear(d):
    return {"name": "ChipperClear", "components": [place(d), {"type": "BoxCollider", "isTrigger": True,
                                                              "center": [0, 2, 0], "size": [16, 6, 2]}],
            "children": [box("Line", [0, 0.04, 0], [16, 0.08, 1.2], "BarrierClear")]}


def chippers():
    return [
        chipper("Chipper", 200, 8, 16, 0),
        chipper_clear(260),
        # A short chipper on the left, a long one across the middle and the right.
        chipper("Chipper", 400, 6, 6.2, -4.9),
        chipper("Chipper", 400, 80, 9.6, 3.2),
        chipper_clear(490),
    ]


def grab_ray():
    hold = {"ref": RIG + "/HoldPoint"}
    balls = []
    for i, dz in enumerate((25, 28)):
        balls.append({"name": "Ball", "tag": "PickupObj", "position": [0, 2.8, dz],
                      "components": [{"type": "Rigidbody", "isKinematic": True, "mass": 1},
                                     {"type": "SphereCollider", "radius": 0.5},
                                     {"type": "ObjClose", "closeBojType": 1},
                                     {"type": "MeshRenderer", "mesh": "Sphere", "material": "Pad1"}]})
    return [
        runner_volume("RayOn", 560, on_enter(RUNNER, "CarPlayer", "TurnRayOn", [hold])),
        {"name": "Pickups", "components": [place(560)], "children": balls},
        runner_volume("Throw", 660, on_enter(RIG, "LasersController", "Dump")),
        runner_volume("RayOff", 700, on_enter(RUNNER, "CarPlayer", "TurnRayOff")),
        {"template": "prefabs/hoop.json", "name": "Hoop", "components": [place(738)]},
    ]


def lasers():
    beams = []
    for i, colour in enumerate((0, 1, 0, 1)):
        beams.append({"name": "Laser", "position": [0, 0, i * 10],
                      "components": [{"type": "LineRenderer", "enabled": False, "startWidth": 0.3, "endWidth": 0.3,
                                      "material": "Laser" if colour == 0 else "Beam"},
                                     {"type": "NetLine", "go1": "A", "go2": "B"},
                                     {"type": "LaserController", "colorIs": colour}],
                      "children": [{"name": "A", "position": [-8.4, 6, 0],
                                    "children": [box("Post", [0, -3, 0], [0.4, 6, 0.4], "Metal")]},
                                   {"name": "B", "position": [8.4, 6, 0],
                                    "children": [box("Post", [0, -3, 0], [0.4, 6, 0.4], "Metal")]}]})
    group = {"name": "Lasers", "components": [place(800), {"type": "LaserManager", "numColors": 2}],
             "children": beams}
    return [
        group,
        runner_volume("FireRed", 790, on_enter("/Lasers", "LaserManager", "FireLasers", [0])),
        runner_volume("FireBlue", 812, on_enter("/Lasers", "LaserManager", "FireLasers", [1])),
    ]


def laser_zone():
    beams = [box("Beam", [0, 0.6 + 0.7 * k, 0], [6.4, 0.08, 60], "Laser") for k in range(4)]
    beams += [box("Post", [x, 1.5, z], [0.3, 3, 0.3], "Metal") for x in (-3.2, 3.2) for z in (-30, 30)]
    return [{"name": "LaserZone",
             "components": [place(930, 4.8),
                            {"type": "BoxCollider", "isTrigger": True, "center": [0, 1.5, 0], "size": [6.4, 3, 60]},
                            {"type": "PhysicsTrigger"}],
             "children": beams}]


def barrier():
    """A clearing barrier whose top lies 2.5 under the road: the runner is 2.5
    above it, so the arm is cut to 18 (two whole segments) and the cut piece
    is left lowered onto the road."""
    return [{"name": "BarrierClear",
             "components": [place(1020), {"type": "BarrierPenisCont", "barrierTop": "Top", "obstType": 0}],
             "children": [
                 {"name": "BarrierClear",
                  "components": [{"type": "BoxCollider", "isTrigger": True, "center": [0, 4, 0], "size": [16, 8, 3]}]},
                 {"name": "Top", "position": [0, -2.5, 0]},
                 box("Blade", [0, 1.9, 0], [16, 0.12, 0.6], "BarrierClear"),
                 box("PostL", [-7.8, 1.2, 0], [0.4, 2.4, 0.4], "BarrierClear"),
                 box("PostR", [7.8, 1.2, 0], [0.4, 2.4, 0.4], "BarrierClear")]}]


def rail():
    length = RAIL_END - RAIL_AT
    import math
    pitch = math.degrees(math.atan2(RAIL_DROP, length))
    return [
        runner_volume("RailStart", RAIL_AT, on_enter(RUNNER, "CarPlayer", "RailHit"), length=3),
        {"name": "SideRails",
         "components": [place(RAIL_AT + length / 2, 0, height_at(RAIL_AT + length / 2)),
                        {"type": "BoxCollider", "isTrigger": True, "center": [0, 2, 0], "size": [6, 28, length]}],
         "children": [box("RailL", [-1.6, 1.2, 0], [0.25, 0.25, length + 8], "Metal", rotation=[pitch, 0, 0]),
                      box("RailR", [1.6, 1.2, 0], [0.25, 0.25, length + 8], "Metal", rotation=[pitch, 0, 0])]},
        {"name": "RailEnd",
         "components": [place(RAIL_END, 0, height_at(RAIL_END)),
                        {"type": "BoxCollider", "isTrigger": True, "center": [0, 0, 0], "size": [16, 40, 3]},
                        {"type": "TriggerEvents", "otherName": "CarTrigger",
                         "onEnter": [on_enter(RUNNER, "CarPlayer", "RailEnd")]}],
         "children": [box("Stop", [0, 0.3, 0], [4, 0.6, 0.6], "Metal")]},
    ]


def night(o):
    """The scenery in the night's materials."""
    if isinstance(o, dict):
        if o.get("material") in SCENERY_LOOK:
            o["material"] = SCENERY_LOOK[o["material"]]
        for v in o.values():
            night(v)
    elif isinstance(o, list):
        for v in o:
            night(v)
    return o


def main():
    src = open(OUT).read()
    old = json.loads(re.sub(r"^\s*//.*$", "", src, flags=re.M))
    scenery = night(next(c for c in old["children"] if c["name"] == "Scenery"))
    level = {
        "name": "Level2",
        "components": [{"type": "LevelData", "legColors": []}],
        "children": [
            {"name": "Track", "components": [{"type": "TrackPath", "points": [
                [0, 0, 0], [0, 0, 150], [2.5, 0, 450], [-2.5, 0, 800], [2, 0, 1150], [0, 0, 1500], [0, 0, 1700],
                [0, 0, 1860]]}]},
            {"name": "KeyArea", "components": [{"type": "KeyArea"}], "children": [
                {"template": "prefabs/runner_rig.json", "name": "CarPlayer",
                 "set": {"CarPlayer.isMain": True, "PathFollower.path": TRACK}},
                {"name": "Start", "components": [place(0)]},
                {"name": "Finish", "components": [place(FINISH, 0, -RAIL_DROP)]},
                {"name": "SecondRunner"}]},
            {"name": "Floors", "children": floors()},
            {"name": "Edges", "children": edges()},
            {"name": "FailPads", "children": fail_pads()},
            {"name": "ArmCaps", "children": caps()},
            {"name": "Chippers", "children": chippers()},
            {"name": "GrabRay", "children": grab_ray()},
            *lasers(),
            {"name": "LaserZones", "children": laser_zone()},
            {"name": "Barriers", "children": barrier()},
            {"name": "Rail", "children": rail()},
            {"template": "prefabs/finishline.json", "name": "FinishTrigger",
             "components": [place(FINISH, 0, -RAIL_DROP)]},
            {"template": "prefabs/brickwall.json", "name": "BrickWall",
             "components": [place(WALL, 0, -RAIL_DROP)]},
            {"name": "SplashZones", "children": splash_zones()},
            {"name": "FallTrigger", "position": [0, -80, 930],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [600, 10, 2260]}]},
            scenery,
            {"name": "Look", "components": [
                {"type": "SceneLook", "sky": "SkyNight", "ambientLight": [0.5, 0.54, 0.72, 1]}]},
        ],
    }
    header = """// Level 2: Switchback, the tool rig's level (written by scripts/make_level2.py).
// The runner carries the rig (prefabs/runner_rig.json): a cap grows its arm,
// chippers eat it (keep left at the second: the long one in the middle and
// on the right eats it all), "ChipperClear" lines cut it to whole segments,
// the grab ray picks a ball and throws it at a hoop, lasers zap overhead, a
// laser zone on the right kills, a barrier cuts the arm to two segments and
// leaves the cut piece on the road, and a rail takes a piece of the arm while
// the runner slides 20 down to the finish; a brick wall after the finish.
// Track length 1860, finish line at {FINISH}, brick wall at {WALL}.
""".format(FINISH=FINISH, WALL=WALL)
    with open(OUT, "w") as f:
        f.write(header + json.dumps(level, indent=1) + "\n")


if __name__ == "__main__":
    main()
