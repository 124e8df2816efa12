/*
 * Keeps the current sky material and ambient light in one state shared by the whole process. Sky
 * colours are not stored but read from the material at each call, so later changes to it show.
 */
#include "platform/render/RenderSettings.h"

namespace sd {
namespace {

struct State {
  std::shared_ptr<Material> skybox;
  Color ambient{0.45f, 0.47f, 0.52f, 1};
};

State& S() {
  static State s;
  return s;
}

constexpr Color kTop{0.23f, 0.48f, 0.84f, 1};
constexpr Color kHorizon{0.80f, 0.89f, 0.98f, 1};
constexpr Color kBottom{0.93f, 0.91f, 0.87f, 1};

// Falls back per property: a sky with only "_TopColor" still gets the default horizon and bottom.
Color SkyColor(const char* property, Color fallback) {
  const auto& m = S().skybox;
  return m && m->HasColor(property) ? m->GetColor(property) : fallback;
}

}  // namespace

const std::shared_ptr<Material>& RenderSettings::skybox() { return S().skybox; }
void RenderSettings::SetSkybox(std::shared_ptr<Material> m) { S().skybox = std::move(m); }
Color RenderSettings::ambientLight() { return S().ambient; }
void RenderSettings::SetAmbientLight(Color c) { S().ambient = c; }
Color RenderSettings::SkyTop() { return SkyColor("_TopColor", kTop); }
Color RenderSettings::SkyHorizon() { return SkyColor("_HorizonColor", kHorizon); }
Color RenderSettings::SkyBottom() { return SkyColor("_BottomColor", kBottom); }
// Also releases the held sky material.
void RenderSettings::Reset() { S() = State{}; }

}  // namespace sd
