#pragma once
// The engine system that owns and steps every tween (see Tween.h). It steps in
// the animation phase and hears removals of objects through the scene.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/EngineSystem.h"
#include "platform/scene/Scene.h"
#include "platform/tween/Tween.h"

namespace sd {

namespace detail {
struct TweenState;
}

class TweenSystem : public EngineSystem, public SceneObserver {
 public:
  TweenSystem();
  ~TweenSystem() override;

  // The tween system of the running engine; throws when it has none.
  static TweenSystem& Get();
  static TweenSystem* GetOrNull();

  void OnAnimate(float dt) override;
  FrameProfile::Phase profilePhase() const override { return FrameProfile::kRoutines; }
  void OnSubtreeDestroyed(GameObject& root) override;

  // Advances every tween by dt at once (the animation phase calls this).
  void Step(float dt);

  // Used by Tween.
  Tween Create(TweenKind kind, GameObject& obj);
  Tween CreateValue(GameObject* owner, float from, float to, float time, std::function<void(float)> onUpdate);
  detail::TweenState* Find(uint64_t id);
  void Kill(uint64_t id);
  void Stop(const GameObject& obj, const TweenKind* kind);
  void StopAll();
  bool IsRunning(const GameObject& obj, const TweenKind* kind) const;
  int count() const { return static_cast<int>(byId_.size()); }

 private:
  void Advance(detail::TweenState& t, float dt);
  void Complete(detail::TweenState& t);
  void KillState(detail::TweenState& t);
  void Compact();

  std::vector<std::unique_ptr<detail::TweenState>> tweens_;
  std::unordered_map<uint64_t, detail::TweenState*> byId_;
  uint64_t nextId_ = 1;
  bool stepping_ = false;
  Scene* scene_ = nullptr;
};

}  // namespace sd
