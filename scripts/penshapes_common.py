"""Helpers shared by the pen and shape level writers (pen0.py, shapes0.py)."""
import json, re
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
def dump(path, header, obj):
    txt = json.dumps(obj, indent=1)
    txt = re.sub(r'\[\s+([^\[\]{}]*?)\s+\]', lambda m: '[' + re.sub(r'\s*\n\s*', ' ', m.group(1)) + ']', txt)
    open(path, 'w').write('\n'.join('// ' + l if l else '//' for l in header.strip('\n').split('\n')) + '\n' + txt + '\n')
