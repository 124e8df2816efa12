#!/usr/bin/env python3
"""Writes content/levels/window0.json: the glass works ("Glass Run").

A road over a dusky lake that ends in a glass window: a hole on the left,
then staggered fail pads, a hole on the right, a narrow ledge, fail pads in
both outer lanes, the finish line and, 25 after it, the window. A runner
whose body has crossed the finish line breaks the window and wins; the level
has no wall. Falls splash into the lake (thin volumes under the road play the
runner's FallSplash). Distances are along the track; the track runs along
world z. Run from anywhere:
    python3 scripts/make_window0.py
Input scripts: tests/levels/window0_finish.json (middle, right round the
first hole, middle, left round the second, middle to the window) and
window0_fail.json (left into the first hole).
"""
from level_pieces import box, dumps, ROOT

PATH = "/Track:TrackPath"
RUNNER = "/KeyArea/CarPlayer"
LENGTH = 1110
FINISH_AT = 1075
WINDOW_AT = FINISH_AT + 25  # the bar reads 97 % at the line, 99 % at the glass
HOLE_LEFT = (150, 260)       # only the right half lane is floor here
HOLE_RIGHT = (520, 640)      # only the left half lane
LEDGE = (800, 900)           # a narrow middle ledge
FAIL_PADS = [(380, -4), (430, 4), (980, -4.5), (980, 4.5)]

FLOOR_LOOK = {"Surface:MeshRenderer.material": "RoadGlass", "EdgeL:MeshRenderer.material": "RoadEdgeGlass",
              "EdgeR:MeshRenderer.material": "RoadEdgeGlass", "Base:MeshRenderer.material": "BaseGlass"}


def place(distance, lateral=0.0, height=None):
    c = {"type": "TrackPlacement", "path": PATH, "distance": round(distance, 2)}
    if lateral:
        c["lateral"] = lateral
    if height is not None:
        c["height"] = height
    return c


def floor(a, b, width=1.0, lateral=0.0):
    return {"template": "prefabs/floor.json", "name": "Floor", "scale": [width, 1, round(b - a, 2)],
            "set": FLOOR_LOOK, "components": [place((a + b) / 2, lateral)]}


def floors():
    """Full-width pieces overlapping by 4, with the holes and the ledge cut in;
    a stretch of full floor lies between any two of them."""
    out = []
    cuts = [-10, 70, HOLE_LEFT[0], HOLE_LEFT[1], 330, 430, HOLE_RIGHT[0], HOLE_RIGHT[1], 720, LEDGE[0], LEDGE[1],
            1000, LENGTH + 20]
    for a, b in zip(cuts, cuts[1:]):
        start = a - (0 if a == cuts[0] else 4)
        if (a, b) == HOLE_LEFT:
            out.append(floor(start, b, 0.5, 4))
        elif (a, b) == HOLE_RIGHT:
            out.append(floor(start, b, 0.5, -4))
        elif (a, b) == LEDGE:
            out.append(floor(start, b, 0.4))
        else:
            out.append(floor(start, b))
    return out


def edges():
    out = []
    for tag, lateral in (("DeathLeft", -11.3), ("DeathRight", 11.3)):
        for a in range(-10, LENGTH + 10, 100):
            b = min(a + 100, LENGTH + 10)
            out.append({"template": "prefabs/deathedge.json", "name": "DeathEdge", "tag": tag,
                        "scale": [1, 1, b - a + 2], "components": [place((a + b) / 2, lateral)]})
    return out


def splash_zones():
    """Thin volumes 4 to 6 under the road, wider than it: the CarTrigger of a
    falling runner enters one and plays the runner's FallSplash."""
    play = {"target": RUNNER + "/FallSplash", "type": "ParticleSystem", "op": "Play"}
    out = []
    for a in range(-10, LENGTH + 10, 280):
        b = min(a + 280, LENGTH + 10)
        out.append({"name": "SplashZone", "components": [
            place((a + b) / 2, 0, -6),
            {"type": "BoxCollider", "isTrigger": True, "center": [0, 1, 0], "size": [44, 2, b - a]},
            {"type": "TriggerEvents", "otherName": "CarTrigger", "onEnter": [play]}]})
    return out


def scenery():
    """The lake and glass panes in timber frames standing in it on both sides."""
    kids = [box("Lake", [0, -7, LENGTH / 2], [260, 0.5, LENGTH + 600], "WaterGlass")]
    for i, z in enumerate(range(40, LENGTH + 100, 90)):
        for side in (-1, 1):
            x = side * (22 + (z * 7) % 13)
            turn = side * (12 + (z % 5) * 6)
            kids.append({"name": "Pane", "position": [x, -7, z], "rotation": [0, turn, 0], "children": [
                box("Glass", [0, 6.5, 0], [8, 11, 0.3], "GlassPane"),
                box("PostL", [-4.2, 6, 0], [0.5, 12.5, 0.5], "WoodGlass"),
                box("PostR", [4.2, 6, 0], [0.5, 12.5, 0.5], "WoodGlass"),
                box("Top", [0, 12.2, 0], [9, 0.5, 0.5], "WoodGlass")]})
    return {"name": "Scenery", "children": kids}


def main():
    level = {
        "name": "Window0",
        "components": [{"type": "LevelData", "legColors": []}],
        "children": [
            {"name": "Track", "components": [{"type": "TrackPath", "points": [
                [0, 0, 0], [0, 0, 150], [2, 0, 500], [-2, 0, 850], [0, 0, 1000], [0, 0, LENGTH]]}]},
            {"name": "KeyArea", "components": [{"type": "KeyArea"}], "children": [
                {"template": "prefabs/runner.json", "name": "CarPlayer",
                 "set": {"CarPlayer.isMain": True, "PathFollower.path": PATH}},
                {"name": "Start", "components": [place(0)]},
                {"name": "Finish", "components": [place(FINISH_AT)]},
                {"name": "SecondRunner"}]},
            {"name": "Floors", "children": floors()},
            {"name": "Edges", "children": edges()},
            {"name": "FailPads", "children": [
                {"template": "prefabs/failpad.json", "name": "FailPad", "components": [place(d, lat)]}
                for d, lat in FAIL_PADS]},
            {"template": "prefabs/finishline.json", "name": "FinishTrigger", "components": [place(FINISH_AT)]},
            # The pane in a clearer glass than the prefab's: the shards wear the
            # pane's material.
            {"template": "prefabs/window.json", "name": "Window",
             "set": {"Pane:MeshRenderer.material": "GlassWindow"}, "components": [place(WINDOW_AT)]},
            {"name": "SplashZones", "children": splash_zones()},
            {"name": "FallTrigger", "position": [0, -60, LENGTH / 2],
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [600, 10, LENGTH + 400]}]},
            scenery(),
            {"name": "Look", "components": [
                {"type": "SceneLook", "sky": "SkyGlass", "ambientLight": [0.62, 0.56, 0.66, 1]}]},
        ],
    }
    header = f"""Window 0: Glass Run (written by scripts/make_window0.py: change the layout there and run it).
A road over a lake at dusk: a hole on the left ({HOLE_LEFT[0]}-{HOLE_LEFT[1]}), fail pads at 380 (left) and 430 (right),
a hole on the right ({HOLE_RIGHT[0]}-{HOLE_RIGHT[1]}), a narrow ledge ({LEDGE[0]}-{LEDGE[1]}), fail pads in both outer lanes at 980,
the finish line at {FINISH_AT} and the window at {WINDOW_AT}: a finished runner breaks it and wins.
Track length {LENGTH}."""
    text = "".join("// " + line + "\n" for line in header.split("\n")) + dumps(level) + "\n"
    (ROOT / "content/levels/window0.json").write_text(text)


if __name__ == "__main__":
    main()
