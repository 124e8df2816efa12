#!/usr/bin/env python3
"""Writes content/levels/objects0.json (see the header it writes)."""
from level_pieces import *
L=1700; FIN=1500
def mesh(name,m,mat,pos=(0,0,0),scale=(1,1,1),extra=None,children=None,rot=None):
    o={"name":name,"position":list(pos),"scale":list(scale),"components":[{"type":"MeshRenderer","mesh":m,"material":mat}]+(extra or [])}
    if rot: o["rotation"]=rot
    if children: o["children"]=children
    return o
def vol(name,d,binds,size=(30,10,2)):
    return {"name":name,"components":[{"type":"BoxCollider","isTrigger":True,"center":[0,2,0],"size":list(size)},tp(d),
        {"type":"TriggerEvents","otherName":"CarTrigger","onEnter":binds}]}
S="/Scenery"; O="/Obstacles"
wheel=lambda n,x,z: mesh(n,"Cylinder","Metal",(x,0.5,z),(0.5,0.2,0.5),[{"type":"Rotate","rotation":[0,0,0]}],rot=[0,0,90])
runner_children=[{"name":"Wheels","components":[{"type":"WheelsController","wheelLF":"WheelLF:Rotate","wheelRF":"WheelRF:Rotate","wheelLR":"WheelLR:Rotate","wheelRR":"WheelRR:Rotate"}],
   "children":[wheel("WheelLF",-0.9,0.8),wheel("WheelRF",0.9,0.8),wheel("WheelLR",-0.9,-0.8),wheel("WheelRR",0.9,-0.8)]}]
def windmill(n,d,lat,speed):
    return {"name":n,"components":[tp(d,lat)],"children":[
        mesh("Mast","Cylinder","Wood",(0,6,0),(0.6,6,0.6)),
        mesh("Sails","Cube","Metal",(0,12,-0.8),(0.4,10,0.2),[{"type":"Rotate","rotation":[0,0,speed]}],
             children=[mesh("Cross","Cube","Metal",(0,0,0),(25,0.1,1))])]}
def scissors(n,d,lat):
    return {"name":n,"components":[tp(d,lat)],"children":[
        {"name":"Lift","components":[{"type":"Scizzor","lastScizzor":"LastBlade","top":"../Top"}],"children":[
            mesh("Blade0","Cube","Metal",(0,2,0),(4,0.3,0.3),rot=[0,0,30]),
            mesh("Blade1","Cube","Metal",(0,2,0),(4,0.3,0.3),rot=[0,0,-30]),
            mesh("Blade2","Cube","Metal",(0,6,0),(4,0.3,0.3),rot=[0,0,30]),
            mesh("Blade3","Cube","Metal",(0,6,0),(4,0.3,0.3),rot=[0,0,-30]),
            {"name":"LastBlade","position":[0,8,0]}]},
        mesh("Top","Cube","Block3",(0,8,0),(4,0.5,2))]}
def wave(n,z,lat):
    spot=lambda sn: {"name":sn,"tag":"Wave","components":[{"type":"SpotController"},
        {"type":"SphereCollider","isTrigger":True,"radius":0.6},{"type":"Rigidbody","isKinematic":True,"useGravity":False},
        {"type":"MeshRenderer","mesh":"Sphere","material":"Beam"}]}
    return {"name":n,"position":[lat,0.5,z],"components":[
        {"type":"LineRenderer","positions":[[0,0,0],[0,3,0]],"useWorldSpace":False,"startWidth":0.3,"endWidth":0.3,"material":"Beam","enabled":False},
        {"type":"WaveNode","spot0":"Spot0","spot1":"Spot1","moveFac":0.3}],"children":[spot("Spot0"),spot("Spot1")]}
waves={"name":"Waves","components":[tp(200,-14)],"children":[wave("Wave%d"%i,6*i,0) for i in range(3)]+
   [{"name":"EndZone","position":[0,1,60],"components":[{"type":"BoxCollider","isTrigger":True,"size":[6,8,2]},{"type":"EndTrigger"}]}]}
W=S+"/Waves"
scenery={"name":"Scenery","children":[
  {"name":"Rolls","components":[{"type":"Section","rollPre":{"template":"prefabs/roll.json"},"leftX":14,"leftY":0.5,"leftZ":120,"xDiff":0.3}]},
  {"name":"RollsL","components":[{"type":"Section","rollPre":{"template":"prefabs/roll.json"},"leftX":-14,"leftY":0.5,"leftZ":820,"xDiff":0.3}]},
  windmill("Windmill0",150,18,60), windmill("Windmill1",700,-18,-90), windmill("Windmill2",1250,18,120),
  scissors("Scissors0",350,-15), scissors("Scissors1",1100,15),
  {"name":"Wanderer","components":[tp(450,16),{"type":"RandomPos","targetBody":"Ball:Rigidbody","radius":4,"speed":0.05}],
   "children":[mesh("Ball","Sphere","Block4",(0,6,0),(2,2,2),[{"type":"Rigidbody","isKinematic":True,"useGravity":False}])]},
  {"name":"Stretch","components":[tp(560,-15),{"type":"StretchTest","Joint_A":"../JointA","Joint_B":"../JointB","range":2,"offset":4,"speed":2}],
   "children":[{"name":"PointA","position":[0,3,0]},{"name":"PointB","position":[0,3,0]}]},
  mesh("JointA","Sphere","Block0",(0,3,0),(1.5,1.5,1.5),[tp(560,-15)]),
  mesh("JointB","Sphere","Block1",(0,3,0),(1.5,1.5,1.5),[tp(560,-15)]),
  {"name":"Tie","components":[tp(560,-15),{"type":"TestLine","obj1":"../JointA","obj2":"../JointB","line":{"template":"prefabs/testline.json"}}]},
  waves,
  {"name":"Bucket","components":[tp(320,-13.5)],"children":[
     mesh("Pail","Cylinder","Metal",(0,3,0),(3,3,3),[{"type":"Rigidbody","isKinematic":False,"useGravity":True,"constraints":"FreezeAll"},
        {"type":"StartBucketController","tipRotate":[0,0,100]}])]},
  mesh("Crate","Cube","Wood",(0,0,0),(2.5,2.5,2.5),[tp(420,13),{"type":"BoxCollider","size":[1,1,1]},
        {"type":"Rigidbody","isKinematic":True,"useGravity":True},{"type":"Set"}]),
  {"name":"Trolley","components":[tp(650,13)],"children":[
     mesh("Cart","Cube","Metal",(0,1,0),(3,1,5)),
     mesh("Load","Cube","Block0",(0,3,0),(2.5,2.5,2.5),[{"type":"TrolleyBlock"}])]},
]}
spin=lambda n,d,lat: {"template":"prefabs/barrier_death.json","name":n,"components":[tp(d,lat),{"type":"Rotate","rotation":[0,90,0]}]}
obstacles={"name":"Obstacles","children":[spin("TurningBarrier0",600,4.5),spin("TurningBarrier1",980,-4.5),
   {"template":"prefabs/failpad.json","name":"FailPad","components":[tp(1300,4.5)]},
   {"template":"prefabs/failpad.json","name":"FailPad","components":[tp(1300,-4.5)]},
   {"template":"prefabs/finishline.json","name":"FinishTrigger","components":[tp(FIN)]},
   {"template":"prefabs/brickwall.json","name":"BrickWall","components":[tp(FIN+45)]}]}
pail=S+"/Bucket/Pail"
events={"name":"Events","children":[
  vol("WavesGo",20,[{"target":W+"/Wave%d"%i,"type":"WaveNode","op":"Setup","args":[2+i,{"color":"#5EE6FF"}]} for i in range(3)]),
  vol("TipBucket",300,[{"target":pail,"type":"StartBucketController","op":"TipBucket"}]),
  vol("DropCrate",380,[{"target":S+"/Crate","type":"Rigidbody","op":"WakeUp"}] if False else
      [{"target":S+"/Crate","type":"Set","op":"ResetSet"}]),
  vol("FreeBucket",340,[{"target":pail,"type":"StartBucketController","op":"FreeBucket"}]),
  vol("LoadTrolley",620,[{"target":S+"/Trolley/Load","type":"TrolleyBlock","op":"ChangeColor","args":[3]}]),
  vol("CrateAgain",800,[{"target":S+"/Crate","type":"Set","op":"ResetSet"}]),
  vol("UnloadTrolley",900,[{"target":S+"/Trolley/Load","type":"TrolleyBlock","op":"Reset"}]),
]}
lvl={"name":"Objects0","components":[{"type":"LevelData","legColors":[]}],"children":[
  {"name":"Track","components":[{"type":"TrackPath","points":[[0,0,0],[0,0,500],[2,0,1000],[0,0,L]]}]},
  keyarea(FIN, runner_children=runner_children),
  {"name":"Floors","children":floors(-8,L)},
  {"name":"Edges","children":edges(0,L)},
  {"name":"FallTrigger","position":[0,-50,L/2],"components":[{"type":"BoxCollider","isTrigger":True,"size":[600,10,L+800]}]},
  {"name":"PhysicsRate","components":[{"type":"FixedDeltaTime","fixedDeltaTimeValue":0.01}]},
  scenery, obstacles, events]}
lvl["children"][1]["children"][0]["set"]["CarPlayer.wheelsCont"]="Wheels:WheelsController"
write("content/levels/objects0.json","""Objects 0: the small objects along a plain road.
Obstacles: two turning deadly barriers (Rotate on barrier_death) in the
right lane at 600 and the left lane at 980, fail pads in both outer lanes at
1300; keep to the middle. Scenery: roll strips (Section), windmills (Rotate),
scissor lifts (Scizzor), a wandering ball (RandomPos), a stretching pair
(StretchTest) tied by a line (TestLine), wave lines that drift into their end zone (WaveNode,
SpotController, EndTrigger), a bucket that tips and is freed
(StartBucketController), a crate that is put back and drops again (Set), a
trolley that is loaded and unloaded (TrolleyBlock). The runner carries four
wheels (WheelsController) that a winch spins backward. The level steps its
physics at 100 a second (FixedDeltaTime) and gives the step back when it goes.""", lvl)
