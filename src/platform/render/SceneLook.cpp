#include "platform/render/SceneLook.h"

#include <algorithm>
#include <vector>

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/RenderSettings.h"

namespace sd {
namespace {

// The live looks, oldest first, and the scene's look from before the first.
struct Looks {
  std::vector<Handle> live;
  std::shared_ptr<Material> baseSky;
  Color baseAmbient;
};
Looks& L() {
  static Looks looks;
  return looks;
}

SceneLook* LookOf(Handle h) { return dynamic_cast<SceneLook*>(Object::Resolve(h)); }

}  // namespace

void SceneLook::Describe(TypeBuilder<SceneLook>& t) { SD_FIELDS(t, sky, ambientLight); }

void SceneLook::Apply() const {
  if (sky) RenderSettings::SetSkybox(sky);
  if (ambientLight.a > 0) RenderSettings::SetAmbientLight(Color(ambientLight.r, ambientLight.g, ambientLight.b, 1));
}

void SceneLook::OnEnable() {
  if (applied_) return;
  Looks& l = L();
  std::erase_if(l.live, [](Handle h) { return LookOf(h) == nullptr; });
  if (l.live.empty()) {
    l.baseSky = RenderSettings::skybox();
    l.baseAmbient = RenderSettings::ambientLight();
  }
  l.live.push_back(handle());
  applied_ = true;
  Apply();
}

void SceneLook::OnDisable() {
  if (!applied_) return;
  applied_ = false;
  Looks& l = L();
  const Handle me = handle();
  std::erase_if(l.live, [me](Handle h) { return h == me || LookOf(h) == nullptr; });
  // Back to the base, then every look still live in order, so the latest
  // one's sky and light show (each sets only what it has).
  RenderSettings::SetSkybox(l.baseSky);
  RenderSettings::SetAmbientLight(l.baseAmbient);
  for (Handle h : l.live)
    if (const SceneLook* other = LookOf(h)) other->Apply();
  if (l.live.empty()) l.baseSky.reset();
}

void SceneLook::OnDestroy() { OnDisable(); }

}  // namespace sd
