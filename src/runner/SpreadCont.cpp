/*
 * Builds crowds of people as children of one container, spins them, and turns a ring formation
 * into a bridge that is laid row by row. GenerateNextSpread makes the bridge points and the
 * people; MovePlayerBridge then gives people the nearest free points and fills movePlayerListRows.
 * DumpRow consumes those rows from the front, and ReAlign sends whoever remains back to ring
 * places and ends the formation. These steps share the member lists, so they have to run in that
 * order.
 */
#include "runner/SpreadCont.h"

#include <cmath>
#include <numbers>

#include "platform/Engine.h"
#include "platform/assets/Instantiate.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "runner/MoveablePlayer.h"

namespace game {

void FormPointCont::Describe(sd::TypeBuilder<FormPointCont>& t) { SD_FIELDS(t, v, h); }

void SpreadCont::Describe(sd::TypeBuilder<SpreadCont>& t) {
  SD_FIELDS(t, sphereCatcher, outerSphere, spreadPlayerPrefab, formPointPre, rotateTrue, rotateSpeed);
  SD_OPS(t, GenerateSpread, GenerateNextSpread, MovePlayerBridge, DumpRow, ReAlign);
}

void SpreadCont::Update() {
  if (!rotateTrue) return;
  // Turning about the local z axis last in the Euler order keeps x and y.
  const float step = rotateSpeed * sd::Time::deltaTime();
  sd::Transform& t = transform();
  // Multiplying on the right turns about the container's own axis. At 90 degrees per second, a
  // frame of 0.02 s adds 1.8 degrees.
  t.SetLocalRotation(t.localRotation() * glm::angleAxis(glm::radians(step), sd::math::kForward));
}

// Only forgets the formation; the person objects stay in the scene. With the rows empty, DumpRow
// does nothing and the fold trigger finds no bridge to lay.
void SpreadCont::NewFormationLists() {
  movePlayerList.clear();
  movePlayerListRows.clear();
  formationPositions.clear();
}

MoveablePlayer* SpreadCont::MakePerson(sd::Vec3 localPos) {
  sd::GameObject* o =
      sd::Instantiate(*spreadPlayerPrefab, &gameObject(), localPos, sd::Quat{1, 0, 0, 0}, sd::Space::Self);
  o->SetActive(true);
  MoveablePlayer* p = o->GetComponent<MoveablePlayer>();
  if (!p) {
    sd::LogWarning("SpreadCont " + gameObject().path() + ": the formation person template has no MoveablePlayer");
    // Callers stop at the first null, since the same template would fail for each further person.
    return nullptr;
  }
  movePlayerList.emplace_back(p);
  return p;
}

// Records no formation positions and no rows, so DumpRow and ReAlign have nothing to act on after
// it.
void SpreadCont::GenerateSpread() {
  NewFormationLists();
  readyPlayers.clear();
  bridgePoints.clear();
  cutsList.clear();
  formationCounter = 0;
  if (!spreadPlayerPrefab) {
    sd::LogWarning("SpreadCont " + gameObject().path() +
                   ": GenerateSpread without a person template (spreadPlayerPrefab)");
    return;
  }
  sd::Random& rnd = sd::Random::Get();
  movePlayerList.reserve(kSpreadCount);
  for (int i = 0; i < kSpreadCount; ++i) {
    const sd::Vec3 at = rnd.insideUnitSphere() * kSpreadRadius;
    MoveablePlayer* p = MakePerson(at);
    if (!p) return;
    p->SetupBallPlayer();
    const sd::Vec3 e{rnd.Range(0, 360), rnd.Range(0, 360), rnd.Range(0, 360)};
    p->transform().SetEulerAngles(e);
  }
  sd::Log("SpreadCont - GenerateSpread ");
}

void SpreadCont::GenerateNextSpread() {
  sd::Log("SpreadCont - GenerateSpread ");
  NewFormationLists();
  if (!formPointPre || !spreadPlayerPrefab) {
    sd::LogWarning(
        "SpreadCont " + gameObject().path() +
        ": GenerateNextSpread needs a bridge point template (formPointPre) and a person template (spreadPlayerPrefab)");
    return;
  }
  for (int v = 0; v < kBridgeRows; ++v) {
    movePlayerListRows.emplace_back(kBridgeColumns);
    for (int h = 0; h < kBridgeColumns; ++h) {
      // Columns lie at x -15, 0 and 15; rows run from z 50 in front (v = 0) back to -60 (v = 11).
      const sd::Vec3 at{-15.0f + 15.0f * h, 0, 50.0f - 10.0f * v};
      sd::GameObject* pt = sd::Instantiate(*formPointPre, &gameObject(), at, sd::Quat{1, 0, 0, 0}, sd::Space::Self);
      pt->SetActive(true);
      if (FormPointCont* f = pt->GetComponent<FormPointCont>()) {
        f->v = v;
        f->h = h;
      }
      bridgePoints.emplace_back(pt);
    }
  }
  sd::Random& rnd = sd::Random::Get();
  // The rings hold 6 + 10 + 20 = 36 people, one for each of the 12 x 3 bridge points.
  for (const auto& [count, radius] : {std::pair{6, 10.0f}, std::pair{10, 20.0f}, std::pair{20, 30.0f}}) {
    for (int i = 0; i < count; ++i) {
      const float angle = 2 * std::numbers::pi_v<float> * i / count;
      const float a = static_cast<float>(rnd.Range(-3, 3));
      const float b = static_cast<float>(rnd.Range(-3, 3));
      // Before the random shift, person 1 of the inner ring stands at 60 degrees, about (5, 0,
      // 8.7).
      const sd::Vec3 at{radius * std::cos(angle) + a, 0, radius * std::sin(angle) + b};
      if (!MakePerson(at)) return;
      // Stored right after the person is added, so both lists share their index, which ReAlign
      // relies on.
      formationPositions.push_back(at);
      ++formationCounter;
    }
  }
}

void SpreadCont::MovePlayerBridge() {
  for (const sd::Ref<MoveablePlayer>& ref : movePlayerList) {
    MoveablePlayer* p = ref.get();
    if (!p) continue;
    const sd::Vec3 from = p->transform().localPosition();
    float best = 2000;
    size_t at = bridgePoints.size();
    for (size_t i = 0; i < bridgePoints.size(); ++i) {
      if (!bridgePoints[i]) continue;
      // Local positions are comparable because people and points are children of the same
      // container.
      const float d = glm::distance(from, bridgePoints[i]->transform().localPosition());
      if (d < best) {
        best = d;
        at = i;
      }
    }
    // No free point left: the person keeps its place in the formation.
    if (at == bridgePoints.size()) continue;
    sd::GameObject* point = bridgePoints[at].get();
    // Removing the point keeps two people off one place. People choose in list order, so a later
    // one may get a point farther away.
    bridgePoints.erase(bridgePoints.begin() + static_cast<std::ptrdiff_t>(at));
    const FormPointCont* f = point->GetComponent<FormPointCont>();
    if (!f || f->v < 0 || f->v >= static_cast<int>(movePlayerListRows.size()) || f->h < 0 || f->h >= kBridgeColumns) {
      sd::LogWarning("SpreadCont " + gameObject().path() + ": bridge point " + point->name() +
                     " has no row and column of the bridge");
      continue;
    }
    movePlayerListRows[f->v][f->h] = p;
    p->MoveToPoint(point->transform().localPosition());
  }
}

void SpreadCont::DumpRow() {
  if (movePlayerListRows.empty()) return;
  for (const sd::Ref<MoveablePlayer>& ref : movePlayerListRows.front()) {
    MoveablePlayer* p = ref.get();
    if (!p) continue;
    p->Dump();
    // Laid people also leave the list, so ReAlign does not call them back from the sea. The loop
    // runs over the row, which this erase does not touch.
    std::erase_if(movePlayerList, [p](const sd::Ref<MoveablePlayer>& q) { return q.get() == p; });
  }
  movePlayerListRows.erase(movePlayerListRows.begin());
}

void SpreadCont::ReAlign() {
  // After the sea fewer people than ring places remain: each goes to the
  // place of its index.
  const size_t n = std::min(movePlayerList.size(), formationPositions.size());
  for (size_t i = 0; i < n; ++i)
    if (MoveablePlayer* p = movePlayerList[i].get()) p->ReAlign(formationPositions[i]);
  // Cleared only after the loop has read the positions; a second call then moves nobody.
  NewFormationLists();
  formationsFilled = 0;
}

}  // namespace game
