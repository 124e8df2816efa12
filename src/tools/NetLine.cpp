#include "tools/NetLine.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/GameObject.h"

namespace game {

void NetLine::Describe(sd::TypeBuilder<NetLine>& t) {
  SD_FIELDS(t, go1, go2, started);
  SD_OPS(t, StartLine, StopLine);
}

void NetLine::Awake() { lineRenderer = GetComponent<sd::LineRenderer>(); }

void NetLine::Start() {
  // The first point starts at the first end, flat on z = 0 until the line follows.
  if (lineRenderer && go1) {
    const sd::Vec3 p = go1->transform().position();
    lineRenderer->SetPosition(0, {p.x, p.y, 0});
  }
}

void NetLine::Update() {
  if (started) Follow();
}

void NetLine::Follow() {
  // Each reference is looked up once: a net's 120 lines follow every frame.
  sd::LineRenderer* lr = lineRenderer.get();
  if (!lr) return;
  // A missing end leaves its point where it was.
  if (sd::GameObject* a = go1.get()) lr->SetPosition(0, a->transform().position());
  if (sd::GameObject* b = go2.get()) lr->SetPosition(1, b->transform().position());
}

void NetLine::StartLine() {
  if (lineRenderer) lineRenderer->SetEnabled(true);
  started = true;
  Follow();
}

void NetLine::StopLine() {
  if (lineRenderer) lineRenderer->SetEnabled(false);
  started = false;
}

void NetLine::SetPositions(sd::Vec3 start, sd::Vec3 finish) {
  rayStart = start;
  rayFinish = finish;
}

}  // namespace game
