/*
 * Reads and writes offset keys by index, tolerating indices outside the list, and describes the
 * fields of both types.
 */
#include "platform/path/PathOffset.h"

namespace sd {

void PathOffsetKey::Describe(RecordBuilder<PathOffsetKey>& r) {
  r.Name("PathOffsetKey");
  SD_FIELDS(r, offset, percent);
}

Vec2 PathOffset::GetOffset(int i) const {
  return i >= 0 && i < static_cast<int>(keys.size()) ? keys[i].offset : Vec2(0);
}

void PathOffset::SetOffset(int i, Vec2 offset) {
  if (i < 0) return;
  // Writing key 3 of a one-key list grows it to four; the keys between have zero offset.
  if (i >= static_cast<int>(keys.size())) keys.resize(i + 1);
  keys[i].offset = offset;
}

void PathOffset::Describe(TypeBuilder<PathOffset>& t) { SD_FIELDS(t, keys); }

}  // namespace sd
