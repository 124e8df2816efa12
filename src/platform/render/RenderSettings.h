#pragma once
// The scene's look: its sky material and ambient light. Scene files may set
// them in their settings: {"sky": "Sky", "ambientLight": [0.4, 0.4, 0.45, 1]}.
// A sky material ("Skybox/Gradient") blends its "_TopColor", "_HorizonColor"
// and "_BottomColor" by view height.

#include <memory>

#include "platform/render/Material.h"

namespace sd {

struct RenderSettings {
  // The sky's material, and setting it.
  static const std::shared_ptr<Material>& skybox();
  static void SetSkybox(std::shared_ptr<Material> m);
  // The ambient light of lit materials, and setting it.
  static Color ambientLight();
  static void SetAmbientLight(Color c);
  // The sky's three colours; a sky without them (or no sky) gives the
  // default blue gradient.
  static Color SkyTop();
  static Color SkyHorizon();
  static Color SkyBottom();
  // Back to the defaults (each new render system starts from them).
  static void Reset();
};

}  // namespace sd
