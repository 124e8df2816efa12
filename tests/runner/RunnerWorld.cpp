/*
 * Loads a fixture's scene, waits until its level is built and then reads everything through the
 * level director, looked up anew at each call. Tests place volumes relative to the runner, run
 * frames, and judge the result from the trace records and log lines collected in `w`. The runner
 * accessors need a built level, which the constructor's wait provides.
 */
#include "runner/RunnerWorld.h"

#include <variant>

#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"

namespace game::test {

RunnerWorld::RunnerWorld(const std::string& fixture) : w(sd::test::Fixture(fixture)) {
  w.LoadScene("scene.json");
  w.Seconds(0.2);  // the level director builds the level 0.1 s in
}

LevelManager& RunnerWorld::levelManager() { return *w.scene().Find("LevelManager")->GetComponent<LevelManager>(); }

CarPlayer& RunnerWorld::runner() { return *levelManager().carPlayer; }

CarPlayer& RunnerWorld::second() { return *levelManager().otherCarPlayer; }

sd::GameObject* RunnerWorld::Volume(const std::string& name, const std::string& tag, float ahead, sd::Vec3 size,
                                    float lateral) {
  sd::GameObject* o = w.scene().CreateObject(name);
  if (!tag.empty()) o->SetTag(tag);
  const sd::Vec3 at = runner().transform().position();
  o->transform().SetPosition({at.x + lateral, at.y + 1, at.z + ahead});
  auto* box = o->AddComponent<sd::BoxCollider>();
  box->SetTrigger(true);
  box->SetSize(size);
  return o;
}

std::vector<bool> RunnerWorld::Endings(const std::string& runnerName) const {
  std::vector<bool> out;
  // Records without a `fail` value are skipped, so the result can be shorter than the number of
  // records for this runner.
  for (const sd::TraceRecord* r : w.trace.Of("runner", "name", runnerName))
    if (const sd::TraceValue* v = r->Find("fail")) out.push_back(std::get<bool>(*v));
  return out;
}

std::vector<std::string> RunnerWorld::Sounds() const {
  std::vector<std::string> out;
  for (const sd::TraceRecord* r : w.trace.Of("sound"))
    if (const sd::TraceValue* v = r->Find("name")) out.push_back(std::get<std::string>(*v));
  return out;
}

int RunnerWorld::LogCount(const std::string& text) const {
  int n = 0;
  // Counts whole lines that are equal to the text, so trailing spaces matter.
  for (const std::string& l : w.Logs()) n += l == text;
  return n;
}

}  // namespace game::test
