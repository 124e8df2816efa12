#!/usr/bin/env python3
"""Writes content/levels/objects0.json: the small level objects on one road.

A straight road with three fail pads to steer round (under a scissor lift in
the middle lane at 300, under a turning windmill in the right lane at 620, in
the left lane at 820), and beside it the scenery: a bucket that tips as the
runner passes, a trolley whose block takes a colour at the start, a crate
that drops and is put back, a strip of rolls, wave lines that creep to their
end zone, a stretching spring, a wandering drone on a tether, and a sign hung over the
road at 700 that a press cuts down while the camera is under it. The
runner's wheels turn (and spin backward when the winch pulls it back). The
level runs its physics at 200 steps a second.
Distances are along the track; the track runs along world z.
"""
import json
import pathlib

PATH = "/Track:TrackPath"
FINISH_AT = 980
WALL_AT = FINISH_AT + 25  # in front of the camera that holds from the finish lean
LENGTH = FINISH_AT + 35  # the track ends just after the wall: the bar reads nearly full at the line
SIGN_AT = 700
CHAIN_LAYER = 9


def place(distance, lateral=0.0, height=None):
    c = {"type": "TrackPlacement", "path": PATH, "distance": distance}
    if lateral:
        c["lateral"] = lateral
    if height is not None:
        c["height"] = height
    return c


def pct(distance):
    return round(distance / LENGTH, 6)


def cube(name, pos, scale, material, rotation=None, **extra):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": material}]}
    if rotation:
        o["rotation"] = rotation
    o.update(extra)
    return o


def mesh(name, kind, pos, scale, material, rotation=None):
    o = cube(name, pos, scale, material, rotation)
    o["components"][0]["mesh"] = kind
    return o


def runner():
    wheels = []
    for name, x, z in [("WheelLF", -0.7, 0.7), ("WheelRF", 0.7, 0.7), ("WheelLR", -0.7, -0.7), ("WheelRR", 0.7, -0.7)]:
        wheels.append({"name": name, "position": [x, 0.3, z],
                       "components": [{"type": "Rotate", "rotation": [360, 0, 0]}],
                       "children": [mesh("Tyre", "Cylinder", [0, 0, 0], [0.6, 0.08, 0.6], "Metal", [0, 0, 90])]})
    return {"template": "prefabs/runner.json", "name": "CarPlayer",
            "children": [{"name": "Wheels", "components": [{"type": "WheelsController", "wheelLF": "WheelLF:Rotate",
                                                             "wheelRF": "WheelRF:Rotate", "wheelLR": "WheelLR:Rotate",
                                                             "wheelRR": "WheelRR:Rotate"}],
                          "children": wheels}],
            "set": {"CarPlayer.isMain": True, "PathFollower.path": PATH,
                    "CarPlayer.wheelsCont": "Wheels:WheelsController"}}


def floors():
    out = []
    d = 23.0
    while d < LENGTH - 23:
        out.append({"template": "prefabs/floor.json", "name": "Floor", "scale": [1, 1, 58], "components": [place(d)]})
        d += 54
    out.append({"template": "prefabs/floor.json", "name": "Floor", "scale": [1, 1, 50], "components": [place(LENGTH - 21.0)]})
    return out


def edges():
    out = []
    for tag, lat in [("DeathLeft", -11.3), ("DeathRight", 11.3)]:
        d = 35
        while d < LENGTH + 40:
            out.append({"template": "prefabs/deathedge.json", "name": "DeathEdge", "tag": tag, "scale": [1, 1, 70],
                        "components": [place(d, lat)]})
            d += 68
    return out


def splash_zones():
    """Thin volumes 6 under the road, wider than it: a runner that falls off
    the road enters one with its main volume and plays its FallSplash."""
    play = {"target": "/KeyArea/CarPlayer/FallSplash", "type": "ParticleSystem", "op": "Play"}
    out = []
    for a in range(-10, LENGTH + 10, 200):
        b = min(a + 200, LENGTH + 10)
        out.append({"name": "SplashZone", "components": [
            place((a + b) / 2, 0, -6),
            {"type": "BoxCollider", "isTrigger": True, "center": [0, 1, 0], "size": [44, 2, b - a]},
            {"type": "TriggerEvents", "otherName": "CarTrigger", "onEnter": [play]}]})
    return out


def fail_pads():
    return [{"template": "prefabs/failpad.json", "name": "FailPad", "components": [place(d, lat)]}
            for d, lat in [(300, 0), (620, 4.5), (820, -4.5)]]


def scissor_lift():
    # Seven crossed blade pairs; the stack squashes to 0.2 of its height and
    # back every 4 s, and the platform rides the last pair.
    blades = []
    for i in range(7):
        y = 0.6 + i * 1.1
        blades.append({"name": f"Pair{i}", "position": [0, y, 0], "children": [
            cube("BladeA", [0, 0, 0], [3.6, 0.2, 0.3], "Metal", [0, 0, 17]),
            cube("BladeB", [0, 0, 0.35], [3.6, 0.2, 0.3], "Metal", [0, 0, -17])]})
    return {"name": "ScissorLift", "components": [place(300)], "children": [
        {"name": "Stack", "components": [{"type": "Scizzor", "lastScizzor": "Pair6", "top": "../Platform"}],
         "children": blades},
        cube("Platform", [0, 7.5, 0], [4.4, 0.3, 3.2], "Barrier"),
        cube("Base", [0, 0.15, 0], [4.4, 0.3, 3.2], "Metal")]}


def windmill():
    return {"name": "Windmill", "components": [place(620, 4.5)], "children": [
        cube("Post", [0, 3, 2.6], [0.4, 6, 0.4], "Wood"),
        {"name": "Blades", "position": [0, 6, 2.2], "components": [{"type": "Rotate", "rotation": [0, 0, 120]}],
         "children": [cube("Arm0", [0, 0, 0], [6, 0.5, 0.15], "Barrier"),
                      cube("Arm1", [0, 0, 0], [0.5, 6, 0.15], "Barrier")]}]}


def bucket():
    # Tips over (0.6 s) as the runner's main volume crosses the road at 140.
    return [
        {"name": "Bucket", "id": "bucket", "components": [place(150, -6.2),
                                                             {"type": "Rigidbody", "isKinematic": True, "constraints": "FreezeAll"},
                                                             {"type": "StartBucketController", "tipRotate": [0, 0, 95]}],
         "children": [mesh("Pail", "Cylinder", [0, 0.9, 0], [1.6, 0.9, 1.6], "Block0"),
                      mesh("Water", "Cylinder", [0, 1.75, 0], [1.4, 0.05, 1.4], "Water")]},
        {"name": "BucketTrigger", "components": [place(140), {"type": "BoxCollider", "isTrigger": True,
                                                             "center": [0, 1.5, 0], "size": [16, 3, 4]},
                                                 {"type": "TriggerEvents", "otherName": "CarTrigger",
                                                  "onEnter": [{"target": "#bucket", "type": "StartBucketController",
                                                               "op": "TipBucket"}]}]},
    ]


def trolley():
    return {"name": "Trolley", "components": [place(250, 6.4)], "children": [
        cube("Cart", [0, 0.5, 0], [1.6, 0.4, 2.4], "Metal"),
        mesh("WheelF", "Cylinder", [0, 0.25, 0.8], [0.5, 0.9, 0.5], "RunnerShoe", [0, 0, 90]),
        mesh("WheelB", "Cylinder", [0, 0.25, -0.8], [0.5, 0.9, 0.5], "RunnerShoe", [0, 0, 90]),
        {"name": "Block", "id": "trolleyblock", "position": [0, 1.5, 0], "scale": [1.4, 1.4, 1.4],
         "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": "Cell"}, {"type": "TrolleyBlock"}]}]}


def crate():
    # Drops onto its shelf at the start; put back (and dropping again) as the runner comes by.
    return [
        {"name": "Shelf", "components": [place(400, -6.4)], "children": [
            cube("Top", [0, 0.25, 0], [2.4, 0.5, 2.4], "Wood",
                 components=[{"type": "MeshRenderer", "mesh": "Cube", "material": "Wood"},
                             {"type": "BoxCollider"}])]},
        {"name": "Crate", "id": "crate", "components": [place(400, -6.4, 6), {"type": "BoxCollider", "size": [1.4, 1.4, 1.4]},
                                                        {"type": "Rigidbody", "mass": 2}, {"type": "Set"}],
         "children": [cube("Box", [0, 0, 0], [1.4, 1.4, 1.4], "Wood")]},
    ]


def rolls():
    # World places: x and y from leftX/leftY, z from leftZ on.
    return {"name": "Rolls", "components": [{"type": "Section", "rollPre": {"template": "prefabs/roll.json"},
                                             "leftX": 6.6, "leftY": 0.6, "leftZ": 455, "xDiff": 0.3}]}


def waves():
    nodes = []
    for i in range(3):
        nodes.append({"name": f"WaveNode{i}", "id": f"wave{i}", "position": [i * 1.2 - 1.2, 0, -4 * i],
                      "components": [{"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                                     {"type": "LineRenderer", "enabled": False, "startWidth": 0.25, "endWidth": 0.1},
                                     {"type": "NetLine", "go1": "Spot0", "go2": "Spot1"},
                                     {"type": "WaveNode", "spot0": "Spot0", "spot1": "Spot1", "moveFac": 0.12}],
                      "children": [
                          {"name": "Spot0", "tag": "Wave", "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.3},
                                                                          {"type": "SpotController"}]},
                          {"name": "Spot1", "tag": "Wave", "position": [0, 0.01, 0],
                           "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.3},
                                          {"type": "SpotController"}]}]})
    return {"name": "Pool", "components": [place(470, -6.2)], "children": [
        cube("Water", [0, 0.05, 14], [3.6, 0.1, 40], "Water"),
        {"name": "Waves", "children": nodes},
        {"name": "EndZone", "position": [0, 1, 32], "components": [{"type": "BoxCollider", "isTrigger": True,
                                                                   "size": [4, 3, 1]}, {"type": "EndTrigger"}],
         "children": [cube("Rim", [0, -0.9, 0], [3.8, 0.2, 0.4], "Wood")]}]}


def spring():
    return {"name": "Spring", "components": [place(560, 6.4)], "children": [
        {"name": "Stretcher", "position": [0, 1.2, 0],
         "components": [{"type": "StretchTest", "Joint_A": "../EndA", "Joint_B": "../EndB", "range": 1.2,
                         "offset": 3, "speed": 3}],
         "children": [{"name": "PointA"}, {"name": "PointB"}]},
        cube("EndA", [0, 1.2, 1.5], [1, 1, 1], "Block4"),
        cube("EndB", [0, 1.2, -1.5], [1, 1, 1], "Block5"),
        cube("Rail", [0, 0.3, 0], [0.3, 0.3, 7], "Metal")]}


def drone():
    return [
        {"name": "DroneHome", "components": [place(760, -8.5, 6), {"type": "RandomPos", "targetBody": "../Drone:Rigidbody",
                                                                  "radius": 3, "speed": 0.03}]},
        {"name": "Drone", "components": [place(760, -8.5, 6), {"type": "Rigidbody", "isKinematic": True, "useGravity": False}],
         "children": [mesh("Body", "Sphere", [0, 0, 0], [1.2, 0.6, 1.2], "Metal"),
                      cube("Rotor", [0, 0.4, 0], [2.4, 0.08, 0.3], "Barrier",
                           components=[{"type": "MeshRenderer", "mesh": "Cube", "material": "Barrier"},
                                       {"type": "Rotate", "rotation": [0, 720, 0]}])]},
        # A tether from the post to the drone, redrawn every frame.
        {"name": "Tether", "components": [place(760, -8.5, 0), {"type": "TestLine", "obj1": "../TetherPost",
                                                               "obj2": "../Drone", "line": {"template": "prefabs/netline.json"}}]},
        {"name": "TetherPost", "components": [place(760, -8.5, 0)],
         "children": [cube("Pole", [0, 1, 0], [0.3, 2, 0.3], "Wood")]},
    ]


def sign():
    # A board hung over the road on a joint: the cutter lights it under the
    # pointer and a press while it is within the cutter's reach cuts it down.
    return [
        {"name": "Gantry", "components": [place(SIGN_AT)], "children": [
            cube("PostL", [-9, 8, 0], [0.5, 16, 0.5], "Metal"),
            cube("PostR", [9, 8, 0], [0.5, 16, 0.5], "Metal"),
            cube("Beam", [0, 16, 0], [18.5, 0.5, 0.5], "Metal"),
            cube("ChainL", [-5, 14.25, 0], [0.2, 3.5, 0.2], "Chain"),
            cube("ChainR", [5, 14.25, 0], [0.2, 3.5, 0.2], "Chain")]},
        {"name": "Sign", "layer": CHAIN_LAYER,
         "components": [place(SIGN_AT, 0, 10), {"type": "BoxCollider"},
                        {"type": "MeshRenderer", "mesh": "Cube", "material": "Sign"},
                        {"type": "Rigidbody", "mass": 3}, {"type": "FixedJoint"}],
         "scale": [14, 5, 4], "children": [{"name": "Face", "position": [0, 0, -0.52], "scale": [0.0029, 0.008, 0.01],
                       "components": [{"type": "RectTransform", "sizeDelta": [300, 110]}, {"type": "Canvas", "worldSpace": True}],
                       "children": [{"name": "Label", "components": [
                           {"type": "RectTransform", "sizeDelta": [300, 110]},
                           {"type": "Text", "text": "CUT ME", "fontSize": 80, "bold": True, "color": "#FFFFFF",
                            "alignment": "MiddleCenter"}]}]}]},
        {"name": "ChainCutter", "components": [{"type": "JointBreaker", "layerMaskChain": [CHAIN_LAYER]}]},
    ]


def level():
    triggers = [
        {"percent": pct(3), "group": 0, "binding": {"target": "#trolleyblock", "type": "TrolleyBlock",
                                                    "op": "ChangeColor", "args": [3]}},
        {"percent": pct(380), "group": 0, "binding": {"target": "#crate", "type": "Set", "op": "ResetSet"}},
    ] + [
        {"percent": pct(3), "group": 0, "binding": {"target": f"#wave{i}", "type": "WaveNode", "op": "Setup",
                                                    "args": [1.5 + 0.5 * i, {"color": c}]}}
        for i, c in enumerate(["#5EE6FF", "#3DDC84", "#FFD23F"])
    ]
    return {
        "name": "Objects0",
        "components": [{"type": "LevelData", "legColors": []}],
        "children": [
            {"name": "Track", "components": [{"type": "TrackPath", "points": [[0, 0, 0], [0, 0, 560.0], [0, 0, LENGTH]],
                                              "triggers": triggers}]},
            {"name": "KeyArea", "components": [{"type": "KeyArea"}], "children": [
                runner(),
                {"name": "Start", "components": [place(0)]},
                {"name": "Finish", "components": [place(FINISH_AT)]},
                {"name": "SecondRunner"}]},
            {"name": "PhysicsRate", "components": [{"type": "FixedDeltaTime", "fixedDeltaTimeValue": 0.005}]},
            {"name": "Floors", "children": floors()},
            {"name": "Edges", "children": edges()},
            {"name": "Obstacles", "children": fail_pads() + [scissor_lift(), windmill()]},
            {"name": "Scenery", "children": bucket() + [trolley()] + crate() + [rolls(), waves(), spring()] + drone()},
            {"name": "SignOverRoad", "children": sign()},
            {"template": "prefabs/finishline.json", "name": "FinishTrigger", "components": [place(FINISH_AT)]},
            {"template": "prefabs/brickwall.json", "name": "BrickWall", "components": [place(WALL_AT)]},
            {"name": "SplashZones", "children": splash_zones()},
            {"name": "FallTrigger", "position": [0, -40, 560],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [600, 10, 1400]}]},
        ],
    }


HEADER = """// Objects 0: the small level objects on one road. Written by
// scripts/make_objects0.py: change the layout there and run it.
// Fail pads in the middle lane at 300 (under the scissor lift), the right
// lane at 620 (under the windmill) and the left lane at 820; beside the road
// a bucket that tips at 140, a trolley block coloured at the start, a crate
// put back at 380, rolls from 455, wave lines creeping to their end zone, a
// spring, a wandering drone; a sign over the road at 700 on a joint that a
// press cuts (JointBreaker, layer 9). Physics at 200 steps a second.
// Track length 1015, finish line at 980, the wall at 1005. Falls splash
// (thin volumes under the road).
"""

if __name__ == "__main__":
    root = pathlib.Path(__file__).resolve().parent.parent
    out = root / "content" / "levels" / "objects0.json"
    out.write_text(HEADER + json.dumps(level(), indent=1) + "\n")
    print("wrote", out)
