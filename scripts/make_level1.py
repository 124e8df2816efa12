#!/usr/bin/env python3
"""Writes content/levels/level1.json: the people level.

People to catch, spikes and a brick that knock them off, the sea bridge laid
row by row, a brick wall that stops a runner carrying five people or fewer,
and after the finish a bonus track with the dive, the crowd, beach balls, a
crowd jump, the crowd remover, the score pads and the bonus sign.
Distances are along the tracks; the main track runs along world z.
"""
import json
import math
import pathlib

MAIN = "/Track:TrackPath"
BONUS = "/BonusTrack:TrackPath"
RUNNER = "/KeyArea/CarPlayer"

MAIN_POINTS = [[0, 0, 0], [0, 0, 120], [0, 0, 1320], [0, 6, 1360], [0, 12, 1400]]
BONUS_POINTS = [[0, 12, 1400], [0, 12, 1430], [0, 3, 1520], [0, 3, 1840], [0, 0, 1900], [0, 0, 2480]]

SEA_START, SEA_LENGTH = 560, 480      # twelve rows, one per 40
FORMATION_AT, BRIDGE_AT = 500, 520    # rings, then lining up (0.5 s)
WALL_AT = 1100
# Near the top of the ramp, so the progress bar is nearly full at the line
# (it restarts at 0 on the bonus track).
FINISH_AT = 1385
# On the bonus track (which starts at the end of the main one):
DIVE_AT = 6
CROWD_FROM, CROWD_TO = 230, 540
BALLS = [300, 350]                    # "BeachballTrigger"
CROWD_JUMP_AT = 420
PADS_AT = 505
BALL_CLOCK = 1.37                      # built at 0.1 s, started at 1.47 s
SIGN_PAD = 2                          # the sign stands on the third pad (score 50)


# The level's look: a beach at sunset (its sky and light are the Look
# object's, the last child; the floors and the sea wear their own materials).
FLOOR_LOOK = {"Surface:MeshRenderer.material": "RoadSunset", "EdgeL:MeshRenderer.material": "RoadEdgeSunset",
              "EdgeR:MeshRenderer.material": "RoadEdgeSunset", "Base:MeshRenderer.material": "SandSunset"}
CROWD_SHIRTS = ["CrowdShirt0", "CrowdShirt1", "CrowdShirt2", "CrowdShirt3", "CrowdShirt4"]
SEA_LOOK = {"Water:MeshRenderer.material": "WaterSunset", "Bed:MeshRenderer.material": "SeaBedSunset"}


def palm(x, z, lean, y=0.0):
    """A palm on a sand islet beside the track: a leaning trunk, a crown."""
    return {"name": "Palm", "position": [x, y, z], "rotation": [0, (x * 7 + z) % 360, 0], "children": [
        {"name": "Islet", "position": [0, -1.2, 0], "scale": [14, 1.6, 14],
         "components": [{"type": "MeshRenderer", "mesh": "Cylinder", "material": "SandSunset"}]},
        {"name": "Trunk", "position": [0, 4, 0], "rotation": [0, 0, lean], "scale": [0.9, 4.5, 0.9],
         "components": [{"type": "MeshRenderer", "mesh": "Cylinder", "material": "PalmTrunk"}]},
        {"name": "Crown", "position": [-lean * 0.13, 8.6, 0], "children": [
            {"name": "Frond", "rotation": [0, a, 20], "position": [0, 0, 0], "scale": [7, 0.5, 2.2],
             "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": "PalmLeaf"}]} for a in (0, 60, 120)]}]}


def length(points):
    return sum(math.dist(a, b) for a, b in zip(points, points[1:]))


def place(path, distance, lateral=None):
    c = {"type": "TrackPlacement", "path": path, "distance": round(distance, 2)}
    if lateral is not None:
        c["lateral"] = lateral
    return c


def prefab(file, name, path, distance, lateral=None, **extra):
    o = {"template": f"prefabs/{file}", "name": name}
    o.update(extra)
    o.setdefault("components", []).append(place(path, distance, lateral))
    return o


def ground(distance, points=BONUS_POINTS):
    """Minus the track's height `distance` along it (straight pieces): a
    placement with this height stands on the ground at y 0."""
    for a, b in zip(points, points[1:]):
        seg = math.dist(a, b)
        if distance <= seg:
            return round(-(a[1] + (b[1] - a[1]) * distance / seg), 2)
        distance -= seg
    return -points[-1][1]


def binding(op, type_="CarPlayer", target=RUNNER, args=None):
    b = {"target": target, "type": type_, "op": op}
    if args:
        b["args"] = args
    return b


def floors(path, start, end, piece=60, overlap=4, invisible=False):
    out = []
    z = start
    while z < end:
        n = min(piece, end - z + overlap)
        if invisible:
            out.append({"name": "BonusFloor", "tag": "FloorRunningTrigger",
                        "components": [{"type": "BoxCollider", "isTrigger": True, "center": [0, 0, 0], "size": [20, 14, n]},
                                       place(path, z + n / 2)]})
        else:
            out.append(prefab("floor.json", "Floor", path, z + n / 2, scale=[1, 1, n], set=FLOOR_LOOK))
        z += n - overlap
    return out


def main():
    main_len = length(MAIN_POINTS)
    bonus_len = length(BONUS_POINTS)
    level = {"name": "Level1", "components": [{"type": "LevelData", "legColors": []}], "children": []}
    kids = level["children"]

    kids.append({"name": "Track", "components": [{"type": "TrackPath", "points": MAIN_POINTS, "triggers": [
        {"percent": FORMATION_AT / main_len, "group": 0,
         "binding": binding("GenerateNextSpread", "SpreadCont", RUNNER + "/SpreadCont")},
        {"percent": BRIDGE_AT / main_len, "group": 0,
         "binding": binding("MovePlayerBridge", "SpreadCont", RUNNER + "/SpreadCont")},
        {"percent": 1.0, "group": 0, "binding": binding("EndOfMainSpline")}]}]})

    kids.append({"name": "KeyArea", "components": [{"type": "KeyArea"}], "children": [
        {"template": "prefabs/runner.json", "name": "CarPlayer",
         "set": {"CarPlayer.isMain": True, "PathFollower.path": MAIN, "CarPlayer.bonusComp": BONUS}},
        {"name": "Start", "components": [place(MAIN, 0)]},
        {"name": "Finish", "components": [place(MAIN, FINISH_AT)]},
        {"name": "SecondRunner"}]})

    sign_at = PADS_AT + SIGN_PAD * 195 + 120
    kids.append({"name": "BonusTrack", "components": [{"type": "TrackPath", "points": BONUS_POINTS, "triggers": [
        {"percent": sign_at / bonus_len, "group": 0, "binding": binding("BonusSign")}]}]})

    # ---- floors: the main track but the sea, then the bonus track
    kids.append({"name": "Floors", "children":
                 floors(MAIN, -10, SEA_START + 4) + floors(MAIN, SEA_START + SEA_LENGTH - 4, main_len + 2)
                 + floors(BONUS, 0, 220) + floors(BONUS, 200, bonus_len + 2, piece=80, invisible=True)})

    kids.append({"name": "Edges", "children": [
        prefab("deathedge.json", "DeathEdge", MAIN, z + 35, lateral=side * 11.3, tag=tag, scale=[1, 1, 71.5])
        for side, tag in ((-1, "DeathLeft"), (1, "DeathRight"))
        for z in range(0, int(main_len) - 60, 70)]})

    # ---- people: three clusters in the middle lanes
    people = []
    # The middle lane catches all 42; those riding far out (the third
    # cluster's sides, then the first two's) meet the spikes and the pillar.
    for start, rows, laterals in ((110, 6, (-3, 0, 3)), (200, 4, (-3, 0, 3)), (270, 4, (-4.5, 0, 4.5))):
        for r in range(rows):
            for lateral in laterals:
                people.append(prefab("person.json", "Person", MAIN, start + 6 * r, lateral=lateral))
    kids.append({"name": "People", "children": people})

    # ---- hazards: a spike bed in the left lane, a brick pillar on the right
    kids.append({"name": "Hazards", "children": [
        prefab("spikes.json", "Spikes", MAIN, 360, lateral=-6, scale=[1, 1, 70]),
        {"name": "BrickPillar", "components": [place(MAIN, 450, 4.4)], "children": [
            {"template": "prefabs/brick.json", "name": "Brick", "position": [0, 0.6 + 1.2 * i, 0]} for i in range(5)]},
    ]})

    # ---- the sea, laid with the bridge of formation people
    kids.append(prefab("sea.json", "Sea", MAIN, SEA_START + SEA_LENGTH / 2, scale=[1, 1, SEA_LENGTH], set=SEA_LOOK))

    # ---- the wall: more than five people break through it
    kids.append(prefab("brickwall.json", "BrickWall", MAIN, WALL_AT))
    kids.append(prefab("finishline.json", "FinishTrigger", MAIN, FINISH_AT))

    # ---- the crowd finish on the bonus track
    kids.append({"name": "DiverTrigger", "tag": "DiverTrigger", "components": [
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 2, 0], "size": [24, 8, 3]}, place(BONUS, DIVE_AT)]})
    kids.append({"name": "Beach", "position": [0, -0.6, 2100], "children": [
        {"name": "Sand", "scale": [90, 1, 1100],
         "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": "Beach"}]}]})
    crowd = []
    for z in range(CROWD_FROM, CROWD_TO, 6):
        for k, lateral in enumerate((-10, -5, 0, 5, 10)):
            at = z + (k % 2) * 3
            crowd.append(prefab("crowdmember.json", "CrowdMember", BONUS, at, lateral=lateral,
                                set={"Body:MeshRenderer.material": CROWD_SHIRTS[(z // 6 * 3 + k) % len(CROWD_SHIRTS)]}))
            crowd[-1]["components"][-1]["height"] = ground(at)
    kids.append({"name": "Crowd", "children": crowd})
    # A ball waits 2 s after the level is built, then falls 30 units a second:
    # from these heights it is near the runner's path as a runner that starts
    # at once arrives (BALL_CLOCK: seconds from the build to the start).
    def height(at, lead=0.0):
        arrive = BALL_CLOCK + (main_len + at) / 70
        return round(8 + 30 * (arrive - 2.13 - lead) + ground(at), 1)

    balls = []
    for i, at in enumerate(BALLS):
        balls.append(prefab("beachball.json", "BeachBall", BONUS, at, lateral=(-3, 3)[i % 2]))
        balls[-1]["components"][-1]["height"] = height(at)
    balls.append(prefab("crowdjumpball.json", "CrowdJumpBall", BONUS, CROWD_JUMP_AT, lateral=0))
    balls[-1]["components"][-1]["height"] = height(CROWD_JUMP_AT)
    # Spectators' balls over the crowd beside the path: they meet the crowd a
    # moment before the runner passes and bounce away.
    for at, lateral in ((260, -9), (330, 9), (390, -8), (450, 8), (480, -9), (510, 9), (280, 10)):
        balls.append(prefab("spectatorball.json", "SpectatorBall", BONUS, at, lateral=lateral))
        balls[-1]["components"][-1]["height"] = height(at, lead=1.5)
    kids.append({"name": "BeachBalls", "children": balls})
    # Level with the ground, whatever the track's slope where they start.
    for o in (prefab("crowdremover.json", "CrowdRemover", BONUS, PADS_AT + 60),
              prefab("scorepads.json", "ScorePads", BONUS, PADS_AT),
              prefab("bonussign.json", "BonusSign", BONUS, sign_at)):
        o["components"][-1]["alignToPath"] = False
        kids.append(o)

    # Thin volumes 4 to 6 under the main track: a falling runner's CarTrigger
    # enters one and plays the runner's FallSplash (in the sea, off an edge).
    play = binding("Play", "ParticleSystem", RUNNER + "/FallSplash")
    zones = []
    for a, b in ((-10, 440), (440, 890), (890, 1300), (1300, main_len + 10)):
        zone = {"name": "SplashZone", "components": [
            place(MAIN, (a + b) / 2),
            {"type": "BoxCollider", "isTrigger": True, "center": [0, 1, 0], "size": [44, 2, b - a]},
            {"type": "TriggerEvents", "otherName": "CarTrigger", "onEnter": [play]}]}
        zone["components"][0]["height"] = -6
        zones.append(zone)
    kids.append({"name": "SplashZones", "children": zones})

    kids.append({"name": "FallTrigger", "position": [0, -60, 1300],
                 "components": [{"type": "BoxCollider", "isTrigger": True, "size": [600, 10, 2800]}]})

    # ---- scenery: palm islets in the sea on both sides of the main track
    kids.append({"name": "Scenery", "children": [
        palm(side * (30 + (z * 13) % 17), z, side * (8 + z % 9)) for z in range(60, 1300, 110) for side in (-1, 1)]})
    kids.append({"name": "Look", "components": [
        {"type": "SceneLook", "sky": "SkySunset", "ambientLight": [0.58, 0.47, 0.5, 1]}]})

    header = (
        "// Level 1: People Bridge (written by scripts/make_level1.py).\n"
        "// Catch people, keep them from the spikes (left lane) and the brick pillar\n"
        "// (right), lay the sea bridge, break through the wall with more than five,\n"
        f"// cross the finish at {FINISH_AT}, then dive into the crowd on the bonus track:\n"
        "// beach balls, a crowd jump, the score pads and the bonus sign.\n")
    out = pathlib.Path(__file__).resolve().parent.parent / "content/levels/level1.json"
    out.write_text(header + json.dumps(level, indent=1) + "\n")


if __name__ == "__main__":
    main()
