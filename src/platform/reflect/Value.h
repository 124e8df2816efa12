#pragma once
// Value: an argument of a bound or named operation (bool, int, float, string,
// vectors, colour, a reference to an object or a component, or an asset).

#include <memory>
#include <string>
#include <typeindex>
#include <variant>

#include "platform/math/Math.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"

namespace sd {

enum class ValueKind { None, Bool, Int, Float, String, Vec2, Vec3, Color, Object, Component, Asset };

// A named asset (material, mesh, clip...) as the fields hold it.
struct AssetValue {
  std::type_index kind = typeid(void);
  std::shared_ptr<void> asset;
  std::string name;  // for messages
};

// The kind's name for messages ("float", "string").
const char* ValueKindName(ValueKind k);

class Value {
 public:
  Value() = default;
  Value(bool v) : v_(v) {}
  Value(int v) : v_(v) {}
  Value(float v) : v_(v) {}
  Value(double v) : v_(static_cast<float>(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(Vec2 v) : v_(v) {}
  Value(Vec3 v) : v_(v) {}
  Value(Color v) : v_(v) {}
  Value(Ref<GameObject> v) : v_(v) {}
  Value(Ref<Component> v) : v_(v) {}
  Value(GameObject* v) : v_(Ref<GameObject>(v)) {}
  Value(Component* v) : v_(Ref<Component>(v)) {}
  Value(AssetValue v) : v_(std::move(v)) {}
  template <class A>
  Value(std::shared_ptr<A> v) : v_(AssetValue{typeid(A), std::move(v), {}}) {}

  // What it holds; isNone for nothing.
  ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
  bool isNone() const { return kind() == ValueKind::None; }

  // The held value as T, or null when it holds something else.
  template <class T>
  const T* as() const {
    return std::get_if<T>(&v_);
  }
  template <class T>
  T* as() {
    return std::get_if<T>(&v_);
  }

  std::string ToString() const;

 private:
  std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, Color, Ref<GameObject>, Ref<Component>,
               AssetValue>
      v_;
};

}  // namespace sd
