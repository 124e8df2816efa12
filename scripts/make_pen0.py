#!/usr/bin/env python3
"""Writes content/levels/pen0.json and its prefabs (runner_pen, crayonpiece, inkline, inkslice).

The layout is data here; the input scripts tests/levels/pen0_*.json steer by
the same distances (the runner starts 1.47 s after launch, 70 a second).
Run from the repository root: python3 scripts/make_pen0.py
"""
import os
import sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from penshapes_common import *  # noqa: E402,F403
C = 'content/'

COLORS = ["CapRed", "CapBlue", "CapGreen", "CapYellow"]
HEX = ["#E84A5F", "#3A86FF", "#3DDC84", "#FFD23F"]

dump(C + 'prefabs/crayonpiece.json', '''
One crayon piece of the pen: a Piece whose pivot is its back (upper) end; its
mesh runs 2 units of local z per unit of z scale towards the tip (the pen
turns local z downwards), 12 of z scale by default. "Trigger" carries the
PieceTrigger that "EnPieceTrigger" volumes mark. Levels set the colour with
"Piece.colorNum" and "Mesh:MeshRenderer.material".''', {
    "name": "Piece", "scale": [1, 1, 12],
    "components": [{"type": "Piece", "mr": "Mesh:MeshRenderer", "pieceTrigger": "Trigger:PieceTrigger"}],
    "children": [
        mesh("Mesh", [0, 0, 1], [16, 16, 2], "CapRed", "Cylinder", rot=None),
        {"name": "Trigger", "components": [{"type": "PieceTrigger"}, box([16, 16, 2], [0, 0, 1])]}]})

dump(C + 'prefabs/inkline.json', '''
A fresh ink trail at the pen's tip (the pen's newLine); the pen gives it its
colour and width (15, the road's width). The first trail starts red, the
runner's front colour.''', {
    "name": "Line", "position": [0, 0, 24],
    "components": [{"type": "TrailRenderer", "time": 0.6, "startWidth": 15, "endWidth": 15,
                    "minVertexDistance": 0.5, "material": "Trail",
                    "colorGradient": {"colorKeys": [{"color": HEX[0], "time": 0}, {"color": HEX[0], "time": 1}],
                                      "alphaKeys": [{"alpha": 0.7, "time": 0}, {"alpha": 0, "time": 1}]}}]})

dump(C + 'prefabs/inkslice.json', '''
A slice of the pen body that a slicer leaves in the level.''', {
    "name": "InkSlice", "components": [],
    "children": [mesh("Disc", [0, 0, 0], [0.7, 0.08, 0.7], "CapYellow", "Cylinder")]})

pieces = []
for i, col in enumerate([0, 1, 2, 3, 0]):
    pieces.append({"template": "prefabs/crayonpiece.json", "name": "Piece%d" % i, "position": [0, 0, -24 * i],
                   "set": {"Piece.colorNum": col, "Mesh:MeshRenderer.material": COLORS[col]}})
line = {"template": "prefabs/inkline.json", "name": "Line"}

runner = {
    "template": "prefabs/runner_rig.json", "name": "CarPlayer",
    "children": [
        {"name": "Pen", "position": [0, 1.3, 2.5], "rotation": [90, 0, 0], "scale": [0.05, 0.05, 0.05],
         "components": [{"type": "PenController", "manSurfer": "../Surfer", "newLine": {"template": "prefabs/inkline.json"},
                         "line": "PenCont/Line:TrailRenderer",
                         "pieces": ["PenCont/Piece%d:Piece" % i for i in range(5)],
                         "patchPs": "PenCont/Splash:ParticleSystem",
                         "piecePre": {"template": "prefabs/crayonpiece.json"},
                         "slicePrefab": {"template": "prefabs/inkslice.json"},
                         "carPlayer": "..:CarPlayer", "penBody": "../BodyCont/Body", "penCont": "PenCont",
                         "lineColors": [{"colorKeys": [{"color": h, "time": 0}, {"color": h, "time": 1}],
                                         "alphaKeys": [{"alpha": 0.7, "time": 0}, {"alpha": 0, "time": 1}]} for h in HEX],
                         "patchPsMats": COLORS}],
         "children": [
             {"name": "PenCont", "children": pieces + [line, {
                 "name": "Splash", "position": [0, 0, 24],
                 "components": [{"type": "ParticleSystem", "looping": True, "playOnAwake": False, "duration": 1,
                                 "rateOverTime": 40, "startLifetime": [0.3, 0.6], "startSpeed": [2, 5],
                                 "startSize": [0.15, 0.3], "shape": "Cone", "shapeAngle": 60, "shapeRadius": 0.2,
                                 "gravityModifier": 0.5, "simulationSpace": "World"},
                                {"type": "ParticleSystemRenderer", "material": "CapRed"}]}]}]},
        {"name": "Surfer", "children": [
            mesh("Board", [0, 0.05, 0], [0.9, 0.1, 0.9], "Wood"),
            mesh("Rider", [0, 0.55, 0], [0.35, 0.9, 0.35], "Runner"),
            mesh("Head", [0, 1.15, 0], [0.35, 0.35, 0.35], "Skin", "Sphere")]},
        {"name": "BodyCont", "position": [-0.6, 2.6, -0.6], "scale": [1, 1, 0.04], "children": [
            {"name": "Body", "scale": [0.45, 0.45, 30], "children": [
                mesh("Tank", [0, 0, 0], [1, 1, 1], "Metal")]}]}],
    "set": {"CarPlayer.penController": "Pen:PenController"}}
dump(C + 'prefabs/runner_pen.json', '''
The pen runner: the rig runner (runner_rig.json) carrying a crayon in front
of it (CarPlayer.penController). "Pen" turns its local z downwards at 1/20
scale: five crayonpiece.json copies 24 apart (1.2 world units each, the tip
at the road), colours 0 1 2 3 0 (red, blue, green, yellow); PenCont/Line is
the ink trail at the tip, PenCont/Splash the ink splash. The surfer stands on
the last piece. BodyCont/Body is the pen body, whose z scale is the ink left
(30); nothing opens its tap (PenController.inkOn), so it only changes at
slicers. The colour tables (lineColors, patchPsMats) cover colours 0..3.''', runner)

# ------------------------------------------------------------------ the level
PEN = RUNNER + "/Pen"
L = 1340  # the track ends 40 after the finish line
FIN = 1300
items = []
def add(o): items.append(o); return o
def patch(d, col, name="Patch", length=30):
    pid = "patch%d" % d
    return {"name": name, "id": pid, "tag": "Patch",
            "components": [place(d), {"type": "PatchController", "colorNum": col}, box([16, 4, length], [0, 1, 0]),
                           on_enter(RUNNER, "CarPlayer", "HitPatch", [{"ref": "#%s:PatchController" % pid}])],
            "children": [mesh("Paint", [0, 0.02, 0], [15, 0.04, length], COLORS[col])]}

add({"name": "PenOn", "components": [place(60), box([16, 4, 3], [0, 1, 0]),
     {"type": "TriggerEvents", "otherName": "CarTrigger", "onEnter": [
         {"target": RUNNER, "type": "CarPlayer", "op": "StartPen"},
         {"target": RUNNER, "type": "CarPlayer", "op": "ControlPen"}]}]})
add(patch(160, 1))                              # another colour: the ink flows
add(patch(260, 0))                              # the front's colour: nothing
p = add(patch(360, 2, length=40))                # flows; slowed until CorrectPatch
p["children"].append({"name": "Correct", "position": [0, 0, 10],
                      "components": [box([16, 4, 2], [0, 1, 0]), on_enter(RUNNER, "CarPlayer", "CorrectPatch")]})
# A barrier whose top bar takes the crayon's upper pieces; the surfer drops.
add({"name": "PenBarrier", "components": [place(480)], "children": [
    {"name": "EnPieceTrigger", "position": [0, 7, 0], "components": [box([16, 8.4, 3])]},
    {"name": "TopPiece", "position": [0, 1.5, 2], "components": [box([16, 3, 3])]},
    mesh("Bar", [0, 3.1, 0], [16, 0.6, 1], "Barrier"),
    mesh("PostL", [-8, 1.7, 0], [0.6, 3.4, 0.6], "Barrier"),
    mesh("PostR", [8, 1.7, 0], [0.6, 3.4, 0.6], "Barrier")]})
add(patch(505, 3))                              # the flow started at the top stops here
# A crayon pick-up: a green piece at the front.
add({"name": "CrayonPickup", "components": [place(670), box([16, 4, 3], [0, 1, 0]),
     on_enter(PEN, "PenController", "AddPiece", ["CapGreen", 2])],
     "children": [mesh("Crayon", [0, 1, 0], [0.5, 2, 0.5], "CapGreen", "Cylinder")]})
add(patch(700, 1))
# A kerb that breaks the front piece: the column drops back onto the tip.
add({"name": "Kerb", "components": [place(790), box([16, 1, 3], [0, 0.5, 0]),
     on_enter(PEN, "PenController", "HitBarrier", [1.5])],
     "children": [mesh("Stone", [0, 0.3, 0], [16, 0.6, 1.5], "Metal")]})
add(patch(815, 3))                              # the drop's run-out stops here
# The right lane crushes the whole crayon: the run fails (no bonus ink yet).
add({"name": "Crusher", "components": [place(930, lateral=5)], "children": [
    {"name": "EnPieceTrigger", "position": [0, 6, 0], "components": [box([5.5, 12, 3])]},
    {"name": "Press", "position": [0, 1, 4], "components": [box([5.5, 2, 3]),
        on_enter(PEN, "PenController", "HitBarrierRunOut")]},
    mesh("Block", [0, 6, 2], [5.5, 0.8, 6], "Barrier"),
    mesh("Warn", [0, 0.03, -4], [5.5, 0.04, 3], "Barrier")]})
# A slicer at the rig's arm height cuts the pen body and leaves a slice.
add({"name": "Slicer", "components": [place(990, height=1.8), box([16, 0.6, 3])],
     "children": [mesh("Blade", [0, 0, 0], [16, 0.1, 0.4], "Metal")]})
add({"name": "BonusInk", "components": [place(1060), box([16, 4, 3], [0, 1, 0]),
     on_enter(PEN, "PenController", "BonusInk")],
     "children": [mesh("Sign", [0, 0.03, 0], [14, 0.04, 3], "CapYellow")]})
add(patch(1100, 0))
# Near the end the ink flows to the finish.
add({"name": "Ending", "components": [place(1250), box([16, 4, 3], [0, 1, 0]),
     on_enter(RUNNER, "CarPlayer", "DelEnding")]})
add({"name": "PenOff", "components": [place(FIN - 2), box([16, 4, 3], [0, 1, 0]),
     {"type": "TriggerEvents", "otherName": "CarTrigger", "onEnter": [
         {"target": PEN, "type": "PenController", "op": "Finished"},
         {"target": RUNNER, "type": "CarPlayer", "op": "StopPen"}]}]})

level = level_around("Pen0", [[0, 0, 0], [0, 0, 400], [2, 0, 800], [0, 0, 1200], [0, 0, L]], {"type": "KeyArea"},
              "prefabs/runner_pen.json", "Pen", items, FIN)
dump(C + 'levels/pen0.json', '''
Pen 0: the crayon. The runner carries a five-piece crayon (runner_pen.json)
that spends ink on colour patches of another colour than its front piece:
a blue patch (the red front flows), a red one (nothing), a green one with a
speed correction inside, a barrier whose top bar breaks off the two upper
pieces (the surfer drops and the ink flows again), a yellow patch (the flow
stops on leaving it), a green crayon pick-up at the front (it flows), a blue
patch, a kerb that breaks the front piece (the column drops onto the tip, a
fresh trail starts and the ink flows), a yellow patch, a crusher in the right
lane that breaks every piece (the run fails), a slicer at arm height that
cuts the pen body, bonus ink (0.3 a step), a red patch, the ink flowing to the
finish from 1250, then the finish line and the brick wall. Every flow that a
piece of the level starts ends at the next patch's far edge. Not in the rotation: play it with --level levels/pen0.json.
Generated layout; track length 1340, finish line at 1300, the wall at 1325;
falls splash (thin volumes under the road).''', level)
