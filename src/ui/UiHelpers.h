#pragma once
// Small helpers the HUD components share. Every one of them leaves a missing
// (unset or removed) graphic or object alone, so a screen built without one
// of its decorations still runs.

#include <string>

#include "platform/math/Math.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"

namespace game::ui {

template <class G>
void Fade(const sd::Ref<G>& g, float alpha, float seconds) {
  if (G* p = g.get()) p->CrossFadeAlpha(alpha, seconds);
}

template <class G>
void SetAlpha(const sd::Ref<G>& g, float alpha) {
  if (G* p = g.get()) p->SetAlpha(alpha);
}

inline void SetActive(const sd::Ref<sd::GameObject>& o, bool on) {
  if (sd::GameObject* p = o.get()) p->SetActive(on);
}

inline void SetScale(const sd::Ref<sd::GameObject>& o, float s) {
  if (sd::GameObject* p = o.get()) p->transform().SetLocalScale(sd::Vec3(s));
}

// A scale tween to `scale` on all axes, back and forth until stopped.
inline void Pulse(const sd::Ref<sd::GameObject>& o, float scale, float time) {
  if (o) sd::Tween::ScaleTo(o, sd::Vec3(scale)).Time(time).Loop(sd::Loop::PingPong).Ease(sd::Ease::Linear);
}

inline void StopPulse(const sd::Ref<sd::GameObject>& o) {
  if (o) sd::Tween::Stop(o, sd::TweenKind::Scale);
}

// A one-way scale tween.
inline void ScaleTo(const sd::Ref<sd::GameObject>& o, float scale, float time) {
  if (o) sd::Tween::ScaleTo(o, sd::Vec3(scale)).Time(time).Ease(sd::Ease::Linear).Loop(sd::Loop::None);
}

}  // namespace game::ui
