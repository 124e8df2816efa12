#!/usr/bin/env python3
"""Writes content/levels/shapes0.json and its prefabs (runner_shape, gridcell, shapecell).

The layout is data here; the input scripts tests/levels/shapes0_*.json steer by
the same distances (the runner starts 1.47 s after launch, 70 a second).
Run from the repository root: python3 scripts/make_shapes0.py
"""
import os
import sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from penshapes_common import *  # noqa: E402,F403
C = 'content/'


dump(C + 'prefabs/gridcell.json', '''
A cell of the capture grid: tag "GridCollider", invisible (its PercentCell
hides the renderer), a 0.4 box; a start shape's colliders capture it.''', {
    "name": "GridCell", "tag": "GridCollider",
    "components": [{"type": "PercentCell"}, {"type": "MeshRenderer", "mesh": "Cube"}, box([0.4, 0.4, 0.4])]})
dump(C + 'prefabs/shapecell.json', '''
A captured cell (the shape trigger's triggerCellPre): part of the shape the
runner carries, tag "NewShapeColliders", which boulders count.''', {
    "name": "ShapeCell", "tag": "NewShapeColliders",
    "components": [{"type": "PercentCell"}, {"type": "MeshRenderer", "mesh": "Cube"}, box([0.4, 0.4, 0.4])]})
def plus(name, mat, extra=None):
    o = {"name": name, "children": [mesh("Bar", [0, 0, 0], [2, 0.5, 0.3], mat), mesh("Post", [0, 0, 0], [0.5, 2, 0.3], mat)]}
    if extra: o.update(extra)
    return o

rows = []
for r in range(10):
    rows.append({"name": "Row%d" % r, "position": [0, 0.5 * r, 0], "children": [
        {"template": "prefabs/gridcell.json", "name": "Cell%d" % c, "position": [-2.25 + 0.5 * c, 0, 0]} for c in range(10)]})
runner = {
    "template": "prefabs/runner_rig.json", "name": "CarPlayer",
    "children": [
        {"name": "ShapeTrigger", "position": [0, 0.5, 3],
         "components": [{"type": "ShapeTrigger", "triggerCellPre": {"template": "prefabs/shapecell.json"},
                         "triggerCont": "../TriggerCont", "startCont": "StartCont"},
                        {"type": "Rigidbody", "isKinematic": True, "useGravity": False}],
         "children": [{"name": "StartCont", "active": False, "children": [
             {"name": "Frame"}, {"name": "Spare"},
             {"name": "Plus", "active": False,
              "components": [box([1.0, 4.6, 0.3], [0, 2.25, 0]), box([4.6, 1.0, 0.3], [0, 2.25, 0])],
              "children": [mesh("Bar", [0, 2.25, 0], [4.6, 1.0, 0.3], "CellLit"), mesh("Post", [0, 2.25, 0], [1.0, 4.6, 0.3], "CellLit")]},
             {"name": "Square", "active": False, "components": [box([2.0, 2.0, 0.3], [0, 2.25, 0])],
              "children": [mesh("Face", [0, 2.25, 0], [2.0, 2.0, 0.3], "CellLit")]}]}]},
        {"name": "Grid", "position": [0, 0.5, 3], "components": [{"type": "PercentGridController"}], "children": rows},
        {"name": "TriggerCont"},
        {"name": "ShapeSlot", "position": [0, 5.8, -0.4], "components": [{"type": "VisualShapeHolder"}],
         "children": [{"name": "Held", "rotation": [0, 0, 0], "scale": [0.8, 0.8, 0.8]}]}],
    "set": {"CarPlayer.pgc": "Grid:PercentGridController", "CarPlayer.shapeTrigger": "ShapeTrigger:ShapeTrigger",
            "CarPlayer.visualShapeHolder": "ShapeSlot:VisualShapeHolder"}}
dump(C + 'prefabs/runner_shape.json', '''
The shape runner: the rig runner (runner_rig.json; its twin beams come on at
start points) with the shape capture parts:
- ShapeTrigger (a kinematic body of its own) holds StartCont, hidden between
  captures; its children from index 2 on are the start shapes: 0 "Plus" (a
  cross of two boxes covering 36 grid cells), 1 "Square".
- Grid: a PercentGridController over 10 rows of 10 gridcell.json cells, 0.5
  apart, standing 3 ahead of the runner from 0.5 to 5 up.
- TriggerCont receives the captured cells (shapecell.json, tag
  "NewShapeColliders"); ShapeSlot (VisualShapeHolder) shows the shape the
  runner holds, above its head.''', runner)

# ------------------------------------------------------------------ the level
FIN = 1450
LM = {"scene": "LevelManager"}
items = []
def add(o): items.append(o); return o
def gate(name, d, binding):
    return {"name": name, "components": [place(d), box([16, 4, 3], [0, 1, 0]),
            {"type": "TriggerEvents", "otherName": "CarTrigger", "onEnter": binding}]}
for k, S in enumerate((150, 550, 950)):
    n = k + 1
    add({"name": "StartPoint%d" % n, "components": [place(S), box([16, 4, 3], [0, 1, 0]),
         on_enter(RUNNER, "CarPlayer", "EnterStartTrigger")],
         "children": [mesh("Mark", [0, 0.03, 0], [15, 0.04, 3], "CellLit")]})
    add(plus("VisualShape%d" % n, "CapBlue", {"id": "shape%d" % n, "components": [place(S + 60, lateral=-3, height=1.2)]}))
    add(gate("NewShape%d" % n, S + 60, [{"target": RUNNER, "type": "CarPlayer", "op": "EnterNewShapeTrigger",
                                         "args": [{"ref": "#shape%d" % n}]}]))
    add({"name": "BoulderSite%d" % n, "components": [place(S + 200, lateral=-13)], "children": [
        {"name": "Pedestal", "tag": "Ground", "position": [0, -0.5, 0],
         "components": [box([7, 1, 10], trigger=False), {"type": "MeshRenderer", "mesh": "Cube", "material": "Ground"}],
         "children": []},
        {"name": "Boulder", "position": [0, 24 + 8 * k, 0],
         "components": [{"type": "Rigidbody", "mass": 20, "constraints": ["FreezePositionX", "FreezePositionZ", "FreezeRotation"]},
                        {"type": "SphereCollider", "radius": 1.5},
                        {"type": "SphereCollider", "isTrigger": True, "radius": 10.5},
                        {"type": "Boulder", "isTriggerBoulder": True}],
         "children": [mesh("Rock", [0, 0, 0], [3, 3, 3], "Wood", "Sphere")]}]})
    add(gate("ShapeDone%d" % n, S + 260, [{"target": LM, "type": "LevelManager", "op": "ShowPercent"}]))
    add(gate("Unload%d" % n, S + 300, [{"target": RUNNER, "type": "CarPlayer", "op": "EnterUnloadShapeTrigger"}]))
add(gate("HatchOpen", FIN - 100, [{"target": "/KeyArea", "type": "KeyArea", "op": "OpenKey"},
                                  {"target": "/KeyArea", "type": "KeyArea", "op": "FinalMatched"}]))
add({"name": "Hatch", "components": [place(FIN - 30)], "children": [
    mesh("Lid", [0, 0.05, 0], [14, 0.1, 1], "Metal")], "scale": [1, 1, 12]})

level = level_around("Shapes0", [[0, 0, 0], [0, 0, 800], [0, 0, FIN + 40]],
              {"type": "KeyArea", "slider": "/Shapes/Hatch", "totalShapes": 3}, "prefabs/runner_shape.json", "Shapes",
              items, FIN)
dump(C + 'levels/shapes0.json', '''
Shapes 0: the capture grid. The runner (runner_shape.json) meets three
rounds of: a start point (its start shape is stamped onto its capture grid:
with the default Manager.startShapesTypes only the third template of the
rotation has a start shape, 0, the cross of 36 cells), a visual shape on the
road that rises into the runner's shape slot 60 later, a boulder that has
landed on its "Ground" pedestal left of the road 200 later (its volume
counts the carried cells it touches: steer left to match the whole shape),
the finished shape 60 further (LevelManager.ShowPercent: the badge shows 70
for a whole match; the third hides it 3 s later) and the unload 40 further.
Then the hatch near the finish slides open (KeyArea.OpenKey), the finish
line and the brick wall. Not in the rotation: play it with --level
levels/shapes0.json from a save at the third level (currentLevel 2), or the
start points capture nothing. Generated layout; track length 1490, finish
line at 1450, the wall at 1475; falls splash (thin volumes under the road).''', level)
