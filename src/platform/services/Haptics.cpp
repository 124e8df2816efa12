/*
 * Keeps a history of haptic requests, traces them and forwards them to an optional sink. Requests
 * by name are looked up in the same table that supplies the trace names, then take the path of
 * typed ones.
 */
#include "platform/services/Haptics.h"

#include <string>

#include "platform/Engine.h"
#include "platform/services/Log.h"
#include "platform/services/Trace.h"

namespace sd {

const char* HapticName(HapticType type) {
  for (const auto& [name, value] : EnumNames<HapticType>::items)
    if (value == static_cast<int>(type)) return name;
  return "unknown";
}

std::optional<HapticType> HapticFromName(std::string_view name) {
  for (const auto& [n, value] : EnumNames<HapticType>::items)
    if (name == n) return static_cast<HapticType>(value);
  return std::nullopt;
}

Haptics& Haptics::Get() { return Engine::Current().Get<Haptics>(); }

void Haptics::Trigger(HapticType type) {
  played_.push_back(type);
  TraceEvent("haptic", {{"type", HapticName(type)}});
  // Runs last, so played() already includes this request when the sink is called.
  if (sink_) sink_(type);
}

void Haptics::Trigger(std::string_view name) {
  if (auto type = HapticFromName(name)) {
    Trigger(*type);
    return;
  }
  LogWarning("haptics: no feedback kind named \"" + std::string(name) + "\"");
}

}  // namespace sd
