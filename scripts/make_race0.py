#!/usr/bin/env python3
"""Writes content/levels/race0.json (see the header it writes)."""
from level_pieces import *
FIN=1600; L=FIN+40  # the track ends 40 after the finish line: the bar reads nearly full there
SR="/KeyArea/SecondRunner"
second={"template":"prefabs/runner.json","name":"SecondRunner",
  "set":{"CarPlayer.isMain":False,"PathFollower.path":P,"PathFollower.startProgress":round(90/L,6),
         "PathOffset.keys":[{"offset":[4,0],"percent":0}],
         "CarCont/Body/Stickman/Torso/Chest:MeshRenderer.material":"RunnerOther"},
  "children":[{"name":"BackTrigger","components":[
      {"type":"CarTrigger","carPlayer":"..:CarPlayer"},
      {"type":"BoxCollider","isTrigger":True,"center":[0,1.5,-2.2],"size":[2.4,3,1.4]}]}]}
def vol(name,d,binds,size=(30,10,2)):
    return {"name":name,"components":[{"type":"BoxCollider","isTrigger":True,"center":[0,2,0],"size":list(size)},tp(d),
        {"type":"TriggerEvents","otherName":"CarTrigger","onEnter":binds}]}
spot={"scene":"Spot0"}
me="/KeyArea/CarPlayer"
objs=[
  vol("RaceStart",3,[{"target":SR,"type":"CarPlayer","op":"StartOther"},
                     {"target":SR,"type":"CarPlayer","op":"SetWinningPos","args":[0]},
                     {"target":me,"type":"CarPlayer","op":"SetWinningPos","args":[1]},
                     {"target":SR,"type":"CarPlayer","op":"UpdatePercent","args":[0.05]},
                     {"target":spot,"type":"Spots","op":"MovePos","args":[[0,0,0],1]}]),
  {"template":"prefabs/pushblock_idle.json","name":"PushBlock","components":[tp(94,4)]},
  {"template":"prefabs/release.json","name":"ReleaseTrigger","components":[tp(330)]},
  vol("Overtaken",420,[{"target":me,"type":"CarPlayer","op":"SetWinningPos","args":[0]},
                       {"target":SR,"type":"CarPlayer","op":"SetWinningPos","args":[1]},
                       {"target":spot,"type":"Spots","op":"MovePos","args":[[0,-20,0],0]}]),
  # a fail pad in each outer lane after the release: keep to the middle
  {"template":"prefabs/failpad.json","name":"FailPad","components":[tp(700,-4.5)]},
  {"template":"prefabs/failpad.json","name":"FailPad","components":[tp(700,4.5)]},
  {"template":"prefabs/failpad.json","name":"FailPad","components":[tp(1100,4.5)]},
  {"template":"prefabs/finishline.json","name":"FinishTrigger","components":[tp(FIN)]},
  {"template":"prefabs/brickwall.json","name":"BrickWall","components":[tp(FIN+25)]},
]
lvl={"name":"Race0","components":[{"type":"LevelData","legColors":[]}],"children":[
  {"name":"Track","components":[{"type":"TrackPath","points":[[0,0,0],[0,0,600],[3,0,1200],[0,0,L]]}]},
  keyarea(FIN, second=second),
  {"name":"Floors","children":floors(-8,L)},
  {"name":"Edges","children":edges(0,L)},
  {"name":"SplashZones","children":splash_zones([(-10,L+10,0)])},
  {"name":"FallTrigger","position":[0,-50,L/2],"components":[{"type":"BoxCollider","isTrigger":True,"size":[600,10,L+800]}]},
  {"name":"Objects","children":objs}]}
write("content/levels/race0.json","""Race 0: against the second runner.
A second runner (KeyArea child 3, isMain false) waits in the right lane 90
along; the player crossing RaceStart starts it (StartOther: speed 4) and the
standings label shows "2nd". It meets a push block at once (no figures: it
pushes at 4). A player who catches it in its lane pushes from behind
(BackTrigger behind it): steering stops until the ReleaseTrigger at 330.
Past 420 the player leads ("1st"). Fail pads in the outer lanes at 700 and
1100; the finish line at 1600 and a brick wall 25 after it, on a 1640 track.
Falls splash (thin volumes under the road).""", lvl)
