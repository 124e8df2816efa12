#!/usr/bin/env python3
"""Writes content/levels/puzzle0.json (see the header it writes)."""
from level_pieces import *
L=1500  # the road ends here: a runner still on it falls off
HOP=["Hop1","Hop2","Hop3"]
def hopper(i):
    z=-40+20*i
    return {"template":"prefabs/puzzlecell.json","name":HOP[i],"position":[-60,0,z],
      "set":{"RoadCell.startCell":True,"RoadCell.cellNum":0,"RoadCell.colId":0,"RoadCell.jumpTime":10,
             "RoadCell.currentFrom":"../"+HOP[i]+"Start"}}
grid={"name":"Grid","components":[{"type":"BlockGen","cellPre":{"template":"prefabs/puzzlecell.json"},
        "blockSize":3,"removeIds":list(range(18)),"holeIds":[]}],
      "children":[hopper(i) for i in range(3)]+[{"name":HOP[i]+"Start","position":[-60,0,-40+20*i]} for i in range(3)]}
puzzle={"name":"Puzzle","position":[13.5,4,42],"scale":[0.45,0.45,0.45],
  "components":[{"type":"PuzzleController","appEnclosures":["Enclosure:AppartusController"],"encloseNum":0}],
  "children":[{"name":"Holder","children":[grid]},
              {"name":"Enclosure","position":[-20,0,-20],"components":[{"type":"AppartusController"}]}]}
G="/KeyArea/CarPlayer/Puzzle/Holder/Grid"
def hopbind(i): return [{"target":G+"/"+HOP[i],"type":"RoadCell","op":"HopToNeighbour"}]
ui={"name":"PuzzleUI","components":[{"type":"RectTransform"},{"type":"Canvas","sortOrder":5}],
    "children":[button("Row1Button","1",(-360,-560),hopbind(0)),
                button("Row2Button","2",(0,-560),hopbind(1)),
                button("Row3Button","3",(360,-560),hopbind(2)),
                button("ResetButton","RESET",(-270,-380),[{"target":G+"/"+h,"type":"RoadCell","op":"HitReset"} for h in HOP],(420,140),"#F25C54"),
                button("TurnButton","TURN",(270,-380),[{"target":"/KeyArea/CarPlayer/Puzzle","type":"PuzzleController","op":"Move","args":[[30,0]]}],(420,140),"#7BD389")]}
start={"name":"PuzzleStart","components":[{"type":"BoxCollider","isTrigger":True,"center":[0,2,0],"size":[30,10,2]},tp(12),
   {"type":"TriggerEvents","otherName":"CarTrigger","onEnter":
     [{"target":G,"type":"BlockGen","op":"GenStack"},
      {"target":"/KeyArea/CarPlayer/Puzzle","type":"PuzzleController","op":"DumpInEnclusure"}]+
     [{"target":G+"/"+h,"type":"RoadCell","op":"CapSides"} for h in HOP]}]}
lvl={"name":"Puzzle0","components":[{"type":"LevelData","legColors":[]}],"children":[
  {"name":"Track","components":[{"type":"TrackPath","points":[[0,0,0],[0,0,800],[0,0,L+300]]}]},
  keyarea(L-100, runner_children=[puzzle]),
  {"name":"Floors","children":floors(-8,L)},
  {"name":"Edges","children":edges(0,L)},
  {"name":"SplashZones","children":splash_zones([(-10,L+300,0)])},
  {"name":"FallTrigger","position":[0,-50,L/2],"components":[{"type":"BoxCollider","isTrigger":True,"size":[600,10,L+800]}]},
  start, ui]}
write("content/levels/puzzle0.json","""Puzzle 0: the letter grid.
A grid of road cells rides ahead of the runner: three rows of three empty
cells, and beside each row a hopper showing "A". A button per row sends that
row's hopper hopping along it, lettering each cell it lands on (A, B, C);
when every cell is lettered ("AllMatched2048") the level is won. RESET takes
every hop back, TURN turns the grid's enclosure. The road ends at 1500:
a runner still on it then falls off and the level fails. Falls splash
(thin volumes under the road).
The grid is generated when the runner crosses PuzzleStart (BlockGen.GenStack:
a 3-cube whose two lower layers are removed).""", lvl)
