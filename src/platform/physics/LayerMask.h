#pragma once
// Layers 0..31 and masks of them. A mask is a bit set: bit n stands for
// layer n; -1 (all bits) is every layer.

#include <nlohmann/json_fwd.hpp>

#include "platform/reflect/LoadContext.h"

namespace sd {

inline constexpr int kLayerCount = 32;

struct LayerMask {
  int value = -1;

  // A mask from its bits; it reads as its int.
  constexpr LayerMask() = default;
  constexpr LayerMask(int v) : value(v) {}
  constexpr operator int() const { return value; }

  // Every layer, none, or one.
  static constexpr LayerMask Everything() { return LayerMask(-1); }
  static constexpr LayerMask Nothing() { return LayerMask(0); }
  static constexpr LayerMask Of(int layer) {
    return layer < 0 || layer >= kLayerCount ? LayerMask(0) : LayerMask(static_cast<int>(1u << layer));
  }
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < kLayerCount && ((static_cast<unsigned>(value) >> layer) & 1u) != 0;
  }
};

// In files a mask is written as a number (the bit set) or as a list of
// layer numbers: 768 and [8, 9] are the same mask.
void LoadValue(LayerMask& mask, const Json& j, LoadContext& ctx);

}  // namespace sd
