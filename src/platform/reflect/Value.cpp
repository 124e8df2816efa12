/*
 * Turns a Value and its kind into text for messages. ToString switches on kind() and then reads
 * the matching alternative with as<T>().
 */
#include "platform/reflect/Value.h"

#include "platform/scene/GameObject.h"
#include "platform/services/Log.h"

namespace sd {

const char* ValueKindName(ValueKind k) {
  // Without a default case, compilers can warn when a new kind is not handled here.
  switch (k) {
    case ValueKind::None: return "nothing";
    case ValueKind::Bool: return "bool";
    case ValueKind::Int: return "int";
    case ValueKind::Float: return "float";
    case ValueKind::String: return "string";
    case ValueKind::Vec2: return "vec2";
    case ValueKind::Vec3: return "vec3";
    case ValueKind::Color: return "colour";
    case ValueKind::Object: return "object";
    case ValueKind::Component: return "component";
    case ValueKind::Asset: return "asset";
  }
  return "?";
}

std::string Value::ToString() const {
  // kind() is the variant's index cast to ValueKind, so the enum and the variant must keep the
  // same order; otherwise as<T>() returns null and is dereferenced.
  switch (kind()) {
    case ValueKind::None: return "";
    case ValueKind::Bool: return logfmt::Format(*as<bool>());
    case ValueKind::Int: return logfmt::Format(*as<int>());
    case ValueKind::Float: return logfmt::Format(*as<float>());
    case ValueKind::String: return *as<std::string>();
    case ValueKind::Vec2: return logfmt::Format(*as<Vec2>());
    case ValueKind::Vec3: return logfmt::Format(*as<Vec3>());
    case ValueKind::Color: return logfmt::Format(*as<Color>());
    case ValueKind::Object: return logfmt::Format(as<Ref<GameObject>>()->get());
    case ValueKind::Component: return logfmt::Format(as<Ref<Component>>()->get());
    // Empty for a Value made straight from a shared_ptr, which sets no name.
    case ValueKind::Asset: return as<AssetValue>()->name;
  }
  return "";
}

}  // namespace sd
