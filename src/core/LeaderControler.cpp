/*
 * Remembers the authored state of the standings panel and restores it on request. Each Spots saves
 * its own text, LeaderControler lists its Spots children with their local positions, and
 * SetupLeader puts the saved lists and texts back.
 */
#include "core/LeaderControler.h"

#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace game {

void Spots::Describe(sd::TypeBuilder<Spots>& t) {
  SD_FIELDS(t, leadId);
  SD_OPS(t, SetOrig, MovePos);
}

void Spots::Awake() {
  rt = GetComponent<sd::RectTransform>();
  if (sd::Text* txt = leadId.get()) origText = txt->text;
}

void Spots::SetOrig() {
  if (sd::Text* txt = leadId.get()) txt->text = origText;
}

void Spots::MovePos(sd::Vec3 newPos, int id) {
  transform().SetLocalPosition(newPos);
  static const char* const kPlaces[] = {"1st", "2nd", "3rd"};
  // Tested before the table is read, so an id such as 3 or -1 moves the label and nothing more.
  if (id >= 0 && id < 3)
    if (sd::Text* txt = leadId.get()) txt->text = kPlaces[id];
}

void LeaderControler::Describe(sd::TypeBuilder<LeaderControler>& t) { SD_OPS(t, SetupLeader); }

void LeaderControler::Awake() {
  spots.clear();
  origSpots.clear();
  startPoses.clear();
  origPoses.clear();
  for (int i = 0; i < gameObject().childCount(); ++i) {
    sd::GameObject* child = gameObject().GetChild(i);
    Spots* s = child->GetComponent<Spots>();
    // A child without Spots is left out of all four lists, which keeps their indexes matched.
    if (!s) continue;
    spots.push_back(s);
    origSpots.push_back(s);
    startPoses.push_back(child->transform().localPosition());
    origPoses.push_back(child->transform().localPosition());
  }
}

void LeaderControler::SetupLeader() {
  spots = origSpots;
  startPoses = origPoses;
  for (auto& s : spots)
    if (Spots* p = s.get()) p->SetOrig();
}

}  // namespace game
