/*
 * Builds a net from point and line templates, once, when Start calls Build. Build first places the
 * rings of points, then walks neighbouring rings to tie each upper point to two lower ones with
 * springs, and has Link draw a line for each tie. The ring lists hold the points in angular order,
 * and the tying step relies on that order to pick neighbours.
 */
#include "level_objects/Net.h"

#include <cmath>

#include "platform/assets/Instantiate.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/services/Log.h"
#include "tools/NetLine.h"

namespace game {

void Net::Describe(sd::TypeBuilder<Net>& t) { SD_FIELDS(t, top_dot, mid_dot, line, c1); }

void Net::Start() { Build(); }

void Net::Build() {
  if (built_) return;
  // Set before the templates are checked, so a net that lacks one warns once and is not tried
  // again.
  built_ = true;
  if (!top_dot || !mid_dot || !line) {
    sd::LogWarning("Net " + gameObject().path() + ": needs top_dot, mid_dot and line; no net");
    return;
  }
  sd::GameObject* self = &gameObject();
  const float step = 2 * sd::kPi / kPerRing;

  midDots.emplace_back();
  for (int i = 0; i < kPerRing; ++i) {
    const float a = step * i;
    sd::GameObject* dot = sd::Instantiate(*top_dot, self, {0.55f * std::cos(a), 0, 0.55f * std::sin(a)},
                                          sd::Quat(1, 0, 0, 0), sd::Space::Self);
    topDots.push_back(dot);
    // The top ring goes into midDots too, as ring 0, so that the tying loop can treat all rings
    // alike.
    midDots.back().push_back(dot);
  }

  // Points are 30 degrees apart and k starts at a half, so ring 1 begins at 15 degrees, between
  // the top points. k runs on across rings, but twelve steps make a full turn: ring 2 starts at
  // 12.5 steps, which is 375 degrees, or 15 again.
  float r = 0.55f, y = -0.5f, k = 0.5f;
  for (int ring = 1; ring < kRings; ++ring) {
    midDots.emplace_back();
    // The floor keeps the radius from reaching zero or going negative: the rings get 0.55, 0.3,
    // then 0.1 for the rest.
    r = std::max(r - 0.25f, 0.1f);
    for (int i = 0; i < kPerRing; ++i) {
      const float a = step * k;
      midDots.back().push_back(sd::Instantiate(*mid_dot, self, {r * std::cos(a), y, r * std::sin(a)},
                                               sd::Quat(1, 0, 0, 0), sd::Space::Self));
      k += 1;
    }
    y -= 0.5f;
  }

  // One material for every link line of this net.
  lineMaterial_ = sd::Material::FromShader("Mobile/Particles/Additive");
  int skipped = 0;
  for (int n = 0; n + 1 < kRings; ++n) {
    for (int a = 0; a < kPerRing; ++a) {
      // The remainder closes the ring: point 11 has point 0 as its next.
      const int b = (a + 1) % kPerRing;
      sd::GameObject* from = midDots[n][a].get();
      sd::GameObject* diag = midDots[n + 1][b].get();
      sd::GameObject* down = midDots[n + 1][a].get();
      for (sd::GameObject* to : {diag, down}) {
        sd::Rigidbody* body = to->GetComponent<sd::Rigidbody>();
        if (!body) {
          ++skipped;  // a spring to nothing would tie the net to the world
          continue;
        }
        sd::SpringJoint* j = from->AddComponent<sd::SpringJoint>();
        j->anchor = {0, 0, 0};
        // Turned off so that the zero below holds and the spring acts between the two points' own
        // origins.
        j->autoConfigureConnectedAnchor = false;
        j->connectedAnchor = {0, 0, 0};
        j->spring = 10;
        j->connectedBody = body;
      }
      // The lines are drawn even where a spring was skipped.
      Link(*from, *diag);
      Link(*from, *down);
    }
  }
  if (skipped > 0)
    sd::LogWarning("Net " + gameObject().path() + ": " + std::to_string(skipped) +
                   " springs skipped: their lower points have no Rigidbody");
}

// The new line starts at the net's own pose; its NetLine is given the two end points. A template
// without one of the two components just misses that step.
void Net::Link(sd::GameObject& from, sd::GameObject& to) {
  const sd::Transform& t = transform();
  sd::GameObject* l = sd::Instantiate(*line, &gameObject(), t.position(), t.rotation(), sd::Space::World);
  if (sd::LineRenderer* lr = l->GetComponent<sd::LineRenderer>()) {
    lr->SetSharedMaterial(lineMaterial_);
    lr->SetColors(c1, c1);
  }
  if (NetLine* nl = l->GetComponent<NetLine>()) {
    nl->go1 = &from;
    nl->go2 = &to;
  }
}

}  // namespace game
