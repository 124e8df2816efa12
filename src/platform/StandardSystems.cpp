#include "platform/Engine.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/path/PathSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/Preferences.h"
#include "platform/services/Random.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"

namespace sd {

// The engine layer's systems in frame order. Within a phase, systems run in
// the order they are added here.
void AddStandardSystems(Engine& engine) {
  // Services first: they have no frame work, and others may reach them at once.
  engine.AddSystem<Preferences>(engine.options().saveDir);
  engine.AddSystem<Analytics>(engine.options().saveDir);
  engine.AddSystem<Haptics>();
  engine.AddSystem<Random>(engine.options().seed);
  engine.AddSystem<Input>();
  engine.AddSystem<EventSystem>();
  engine.AddSystem<PhysicsWorld>();
  engine.AddSystem<PathSystem>();
  engine.AddSystem<TweenSystem>();
  engine.AddSystem<AnimationSystem>();
  engine.AddSystem<AudioSystem>();
  engine.AddSystem<RenderSystem>();
  engine.AddSystem<CanvasSystem>();

  // World canvases find their place on the screen through the main camera.
  Canvas::SetWorldToScreen([](Vec3 world) -> std::optional<Vec2> {
    const Camera* cam = Camera::main();
    if (!cam) return std::nullopt;
    const Vec3 p = cam->WorldToScreenPoint(world);
    if (!(p.z > 0)) return std::nullopt;  // behind the camera
    return Vec2(p.x, p.y);
  });
}

}  // namespace sd
