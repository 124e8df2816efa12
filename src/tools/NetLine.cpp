#include "tools/NetLine.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/LineRenderer.h"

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
  if (!lineRenderer) return;
  // A missing end leaves its point where it was.
  if (go1) lineRenderer->SetPosition(0, go1->transform().position());
  if (go2) lineRenderer->SetPosition(1, go2->transform().position());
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
