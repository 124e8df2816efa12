#!/usr/bin/env python3
"""Shared pieces of the level writers make_puzzle0.py, make_race0.py and
make_objects0.py: track placements, floors, edges, buttons, the KeyArea and
a compact JSON writer."""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent

def dumps(o, ind=0, step=2, width=110):
    s = json.dumps(o)
    if len(s) + ind <= width or not isinstance(o,(list,dict)): return s
    pad=' '*(ind+step)
    if isinstance(o,list):
        return '[\n' + ',\n'.join(pad+dumps(x,ind+step) for x in o) + '\n' + ' '*ind + ']'
    return '{\n' + ',\n'.join(pad+json.dumps(k)+': '+dumps(v,ind+step) for k,v in o.items()) + '\n' + ' '*ind + '}'

P="/Track:TrackPath"
def tp(d, lat=0): 
    c={"type":"TrackPlacement","path":P,"distance":d}
    if lat: c["lateral"]=lat
    return c
def floors(start, end, piece=120, overlap=4):
    out=[]; d=start
    while d < end:
        L=min(piece, end-d)
        out.append({"template":"prefabs/floor.json","name":"Floor","scale":[1,1,L+overlap],"components":[tp(d+L/2)]})
        d+=L
    return out
def edges(start,end,piece=200):
    out=[]; d=start
    while d<end:
        L=min(piece,end-d)
        for tag,lat in (("DeathLeft",-11.3),("DeathRight",11.3)):
            out.append({"template":"prefabs/deathedge.json","name":"DeathEdge","tag":tag,"scale":[1,1,L],"components":[tp(d+L/2,lat)]})
        d+=L
    return out
def button(name, label, pos, onClick, size=(300,170), color="#3D7DF2"):
    return {"name":name,"position":[pos[0],pos[1],0],"components":[
        {"type":"RectTransform","sizeDelta":list(size)},
        {"type":"Image","sprite":"rounded","color":color,"cornerRadius":50,"raycastTarget":True},
        {"type":"Button","onClick":onClick}],
      "children":[{"name":"Label","components":[{"type":"RectTransform","sizeDelta":[size[0],size[1]-20]},
        {"type":"Text","text":label,"fontSize":70,"bold":True,"color":"#FFFFFF","raycastTarget":False}]}]}
def keyarea(finish, second=None, runner_children=None):
    r={"template":"prefabs/runner.json","name":"CarPlayer","set":{"CarPlayer.isMain":True,"PathFollower.path":P}}
    if runner_children: r["children"]=runner_children
    return {"name":"KeyArea","components":[{"type":"KeyArea"}],"children":[r,
        {"name":"Start","components":[tp(0)]},{"name":"Finish","components":[tp(finish)]},
        second or {"name":"SecondRunner"}]}
def splash_zones(spans, piece=200):
    """Thin volumes 6 under the road, wider than it: the main volume of a
    runner that falls off its road enters one and plays the runner's
    FallSplash. `spans` are (from, to, road height) stretches: keep them off
    climbs and drops, where the runner passes those heights on its road."""
    play={"target":"/KeyArea/CarPlayer/FallSplash","type":"ParticleSystem","op":"Play"}
    out=[]
    for a,b,h in spans:
        d=a
        while d<b:
            L=min(piece,b-d)
            c=tp(d+L/2)
            if h-6: c["height"]=h-6
            out.append({"name":"SplashZone","components":[c,
                {"type":"BoxCollider","isTrigger":True,"center":[0,1,0],"size":[44,2,L]},
                {"type":"TriggerEvents","otherName":"CarTrigger","onEnter":[play]}]})
            d+=L
    return out
def box(name, pos, scale, material, mesh="Cube", rotation=None):
    """A drawn piece of scenery or of a level object: a mesh, no collider."""
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshRenderer", "mesh": mesh, "material": material}]}
    if rotation:
        o["rotation"] = rotation
    return o
def write(path, header, obj):
    open(ROOT / path,'w').write(''.join('// '+l+'\n' for l in header.strip().split('\n'))+dumps(obj)+"\n")
