#pragma once
// The pen and shape tests' world: the rig's test scene (fixtures/pen) whose
// runner carries the rig, the pen (five pieces of z scale 12, colours 0 and 1
// in turn), the capture volume, a 4 x 4 capture grid and the shape slot.

#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"
#include "runner/CarPlayer.h"
#include "support/TestWorld.h"

namespace game::test {

class PenWorld {
 public:
  PenWorld() : w(sd::test::Fixture("tools/fixtures/pen")) {
    w.LoadScene("scene.json");
    w.Seconds(0.2);
  }
  sd::test::TestWorld w;

  LevelManager& levelManager() { return *w.scene().Find("LevelManager")->GetComponent<LevelManager>(); }
  CarPlayer& runner() { return *levelManager().carPlayer; }
  Manager& manager() { return *Manager::instance; }
  void Step(int frames = 1) { w.Frames(frames); }
  int64_t frame() const { return sd::Time::frameCount() - 1; }

  int Count(std::string_view kind, std::string_view key, std::string_view text) const {
    return static_cast<int>(w.trace.Of(kind, key, text).size());
  }
  int64_t FrameOf(std::string_view kind, std::string_view key, std::string_view text) const {
    const sd::TraceRecord* r = w.trace.First(kind, key, text);
    return r ? r->frame : -1;
  }
  std::vector<bool> Endings() const {
    std::vector<bool> out;
    for (const sd::TraceRecord* r : w.trace.Of("runner", "name", "CarPlayer"))
      if (const sd::TraceValue* v = r->Find("fail")) out.push_back(std::get<bool>(*v));
    return out;
  }

  // A static trigger volume centred at a world position.
  sd::GameObject* VolumeAt(const std::string& name, const std::string& tag, sd::Vec3 at, sd::Vec3 size = {4, 4, 4}) {
    sd::GameObject* o = w.scene().CreateObject(name);
    if (!tag.empty()) o->SetTag(tag);
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<sd::BoxCollider>();
    box->SetTrigger(true);
    box->SetSize(size);
    return o;
  }
  // The same, `ahead` units in front of the runner at its trigger height.
  sd::GameObject* Volume(const std::string& name, const std::string& tag, float ahead, sd::Vec3 size = {4, 4, 4}) {
    const sd::Vec3 at = runner().transform().position();
    return VolumeAt(name, tag, {at.x, at.y + 1, at.z + ahead}, size);
  }
};

}  // namespace game::test
