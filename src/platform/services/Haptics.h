#pragma once
// The haptics facility: seven feedback kinds. Every request is traced and
// recorded; a front end may add a sink (the desktop logs and rumbles a
// controller). Whether to vibrate at all is the game's rule, not this one's.

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/EngineSystem.h"

namespace sd {

enum class HapticType { Selection, Light, Medium, Heavy, Success, Warning, Failure };

// The kind's trace name: "selection", "light", ... "failure".
const char* HapticName(HapticType type);
std::optional<HapticType> HapticFromName(std::string_view name);

template <class E>
struct EnumNames;
template <>
struct EnumNames<HapticType> {
  static constexpr std::pair<const char*, int> items[] = {{"selection", 0}, {"light", 1},   {"medium", 2}, {"heavy", 3},
                                                          {"success", 4},   {"warning", 5}, {"failure", 6}};
};

class Haptics : public EngineSystem {
 public:
  using Sink = std::function<void(HapticType)>;

  // The running engine's haptics.
  static Haptics& Get();

  // Plays a haptic: traced, and handed to the sink.
  void Trigger(HapticType type);
  // By name; an unknown name is reported and nothing else happens.
  void Trigger(std::string_view name);

  // Where haptics go besides the trace (the desktop's pads).
  void SetSink(Sink sink) { sink_ = std::move(sink); }
  // Every feedback requested in this run, in order.
  const std::vector<HapticType>& played() const { return played_; }

 private:
  Sink sink_;
  std::vector<HapticType> played_;
};

}  // namespace sd
