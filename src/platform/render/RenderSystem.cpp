/*
 * Drives trails and particle effects once per late update and passes scene settings on to
 * RenderSettings. Effects sit in an unordered list of raw pointers, and each stores its own slot
 * and stepper, so joining and leaving take constant time. Those two fields must change together
 * with the list.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/TrailRenderer.h"

namespace sd {

RenderSystem::RenderSystem() { RenderSettings::Reset(); }

RenderSystem::~RenderSystem() {
  // Effects may outlive this system; clearing the pointer keeps their destructors from calling
  // into it.
  for (ParticleSystem* ps : particles_) ps->stepper_ = nullptr;
}

RenderSystem* RenderSystem::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->Find<RenderSystem>() : nullptr;
}

void RenderSystem::OnSceneSettings(const Json& settings) {
  CodeLoadContext ctx("scene settings");
  // A key that is absent leaves the current value as it is.
  if (auto it = settings.find("sky"); it != settings.end()) {
    PathScope s(ctx, "sky");
    std::shared_ptr<Material> sky;
    FieldCodec<std::shared_ptr<Material>>::Load(sky, *it, ctx);
    RenderSettings::SetSkybox(std::move(sky));
  }
  if (auto it = settings.find("ambientLight"); it != settings.end()) {
    PathScope s(ctx, "ambientLight");
    Color c;
    LoadValue(c, *it, ctx);
    RenderSettings::SetAmbientLight(c);
  }
}

void RenderSystem::Track(TrailRenderer& tr) { trails_.emplace_back(&tr); }

void RenderSystem::Step(ParticleSystem& ps) {
  if (ps.stepper_) return;
  ps.stepper_ = this;
  ps.slot_ = static_cast<uint32_t>(particles_.size());
  particles_.push_back(&ps);
}

void RenderSystem::Unstep(ParticleSystem& ps) {
  if (ps.stepper_ != this) return;
  ParticleSystem* last = particles_.back();
  // Fills the gap with the last effect: removing A from A, B, C gives C, B, with C now at slot 0.
  particles_[ps.slot_] = last;
  last->slot_ = ps.slot_;
  particles_.pop_back();
  ps.stepper_ = nullptr;
}

uint32_t RenderSystem::NextSeed() {
  // splitmix-style step: distinct, well-spread seeds in a fixed order.
  seedState_ += 0x9E3779B9u;
  uint32_t z = seedState_;
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  z ^= z >> 16;
  // Zero is kept out because a particle seed of 0 means none was chosen.
  return z ? z : 1u;
}

void RenderSystem::OnLateUpdate(float dt) {
  const double now = Engine::Current().time();
  // Must precede the loop below, which uses each reference without a null test.
  std::erase_if(trails_, [](const Ref<TrailRenderer>& r) { return !r; });
  for (const Ref<TrailRenderer>& r : trails_) {
    TrailRenderer* tr = r.get();
    if (tr->isActiveAndEnabled()) tr->Record(tr->transform().position(), now);
  }
  // An effect steps nothing but itself, so the list may change order as
  // effects drop out: those with nothing left to move, or no longer shown
  // (showing one again wakes it).
  for (size_t i = 0; i < particles_.size();) {
    ParticleSystem* ps = particles_[i];
    const bool shown = ps->isActiveAndEnabled();
    if (shown) ps->Simulate(dt);
    // Asked again after the step, which may have ended the effect. After Unstep, i stays put
    // because another effect now fills that slot.
    if (shown && ps->busy())
      ++i;
    else
      Unstep(*ps);
  }
}

}  // namespace sd
