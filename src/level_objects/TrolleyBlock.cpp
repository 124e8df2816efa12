/*
 * Shows a block in the material of its colour number, and hides it again on creation and on Reset,
 * which also returns it to the local position recorded in Awake.
 */
#include "level_objects/TrolleyBlock.h"

#include "core/Globals.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/Renderer.h"
#include "platform/services/Log.h"

namespace game {

void TrolleyBlock::Describe(sd::TypeBuilder<TrolleyBlock>& t) {
  SD_FIELDS(t, mr, trolleyBlockId);
  SD_OPS(t, Reset, ChangeColor, DisableMr);
}

void TrolleyBlock::Awake() {
  origPos = transform().localPosition();
  if (!mr) mr = GetComponent<sd::Renderer>();
  DisableMr();
}

void TrolleyBlock::ChangeColor(int colorIs) {
  // The id is stored before the checks, so it changes even when no material is found.
  trolleyBlockId = colorIs;
  Globals* g = Globals::instance.get();
  // With three materials, colours 1 to 3 use indexes 0 to 2; 0 and 4 only log a warning and leave
  // the renderer as it was.
  const int i = colorIs - 1;
  if (!g || i < 0 || i >= static_cast<int>(g->blockMats.size()) || !g->blockMats[i]) {
    sd::LogWarning("TrolleyBlock " + gameObject().path() + ": no block material for colour " + std::to_string(colorIs));
    return;
  }
  if (mr) {
    mr->SetSharedMaterial(g->blockMats[i]);
    mr->SetEnabled(true);
  }
}

void TrolleyBlock::Reset() {
  transform().SetLocalPosition(origPos);
  DisableMr();
}

void TrolleyBlock::DisableMr() {
  if (mr) mr->SetEnabled(false);
}

}  // namespace game
