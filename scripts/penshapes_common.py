"""Helpers shared by the pen and shape level writers (pen0.py, shapes0.py)."""
import json, re
from level_pieces import splash_zones
TRACK = "/Track:TrackPath"
def place(d, lateral=0, height=0):
    c = {"type": "TrackPlacement", "path": TRACK, "distance": d}
    if lateral: c["lateral"] = lateral
    if height: c["height"] = height
    return c
def box(size, center=None, trigger=True):
    c = {"type": "BoxCollider", "isTrigger": trigger, "size": size}
    if center: c["center"] = center
    return c
def mesh(name, pos, scale, mat, kind="Cube", rot=None):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshRenderer", "mesh": kind, "material": mat}]}
    if rot: o["rotation"] = rot
    return o
def on_enter(target, typ, op, args=None, name="CarTrigger"):
    b = {"target": target, "type": typ, "op": op}
    if args is not None: b["args"] = args
    return {"type": "TriggerEvents", "otherName": name, "onEnter": [b]}
RUNNER = "/KeyArea/CarPlayer"
def floors(length, start=-20, piece=120, overlap=4):
    out = []; d = start
    while d < length:
        L = piece
        out.append({"template": "prefabs/floor.json", "name": "Floor", "scale": [1, 1, L + overlap],
                    "components": [place(d + L / 2)]})
        d += L
    return out
def edges(length):
    out = []
    for tag, lat in (("DeathLeft", -11.3), ("DeathRight", 11.3)):
        d = 0
        while d < length:
            out.append({"template": "prefabs/deathedge.json", "name": "DeathEdge", "tag": tag, "scale": [1, 1, 150],
                        "components": [place(d + 75, lateral=lat)]})
            d += 150
    return out
def level_around(name, points, keyarea, runner, items_name, items, fin):
    """A level around `items`: the track, the runner's KeyArea, floors and
    edges, the finish line, the brick wall after it, the fall splash under
    the road and the fall trigger. The track ends 40 after the line (its last
    point), so the progress bar reads nearly full there: the wall stands 25
    after the line, in front of the camera that holds from the finish lean."""
    end = points[-1][2]
    return {"name": name, "components": [{"type": "LevelData", "legColors": []}], "children": [
        {"name": "Track", "components": [{"type": "TrackPath", "points": points}]},
        {"name": "KeyArea", "components": [keyarea], "children": [
            {"template": runner, "name": "CarPlayer",
             "set": {"CarPlayer.isMain": True, "PathFollower.path": TRACK}},
            {"name": "Start", "components": [place(0)]},
            {"name": "Finish", "components": [place(fin)]},
            {"name": "SecondRunner"}]},
        {"name": "Floors", "children": floors(end + 4)},
        {"name": "Edges", "children": edges(end)},
        {"name": items_name, "children": items},
        {"template": "prefabs/finishline.json", "name": "FinishTrigger", "components": [place(fin)]},
        {"template": "prefabs/brickwall.json", "name": "BrickWall", "components": [place(fin + 25)]},
        {"name": "SplashZones", "children": splash_zones([(-10, end + 10, 0)])},
        {"name": "FallTrigger", "position": [0, -60, 700], "components": [box([600, 10, 2400])]}]}
def dump(path, header, obj):
    txt = json.dumps(obj, indent=1)
    txt = re.sub(r'\[\s+([^\[\]{}]*?)\s+\]', lambda m: '[' + re.sub(r'\s*\n\s*', ' ', m.group(1)) + ']', txt)
    open(path, 'w').write('\n'.join('// ' + l if l else '//' for l in header.strip('\n').split('\n')) + '\n' + txt + '\n')
