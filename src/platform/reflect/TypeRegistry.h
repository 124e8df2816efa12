#pragma once
// The type registry: each component type describes its fields and bindable
// operations once, and that description serves loading, copying, bound events,
// delayed calls by name and messages.
//
//   void CarPlayer::Describe(TypeBuilder<CarPlayer>& t) {
//     t.Field("runSpeed", &CarPlayer::runSpeed);
//     t.Op("Accelerate", &CarPlayer::Accelerate);
//   }
//   registry.Register<CarPlayer>("CarPlayer");

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/Value.h"
#include "platform/scene/GameObject.h"

namespace sd {

struct ParamSpec {
  ValueKind kind = ValueKind::None;
  std::string typeName;
  bool (*acceptsComponent)(const Component*) = nullptr;  // for component parameters
};

struct OpInfo {
  std::string name;
  std::vector<ParamSpec> params;
  std::function<void(Component&, std::span<const Value>)> call;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::type_index cppType = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  unsigned hookMask = 0;
  std::vector<FieldInfo> fields;  // own fields; look-ups also search the bases
  std::vector<OpInfo> ops;

  const FieldInfo* FindField(std::string_view n) const;
  const OpInfo* FindOp(std::string_view n) const;
  bool IsA(const TypeInfo& other) const;
  // Every field of this type and its bases, bases first.
  std::vector<const FieldInfo*> AllFields() const;
};

// ------------------------------------------------------------------ arguments

template <class A>
struct ArgTraits;

template <>
struct ArgTraits<bool> {
  static constexpr ValueKind kind = ValueKind::Bool;
  static bool From(const Value& v) { return v.as<bool>() ? *v.as<bool>() : false; }
};
template <>
struct ArgTraits<int> {
  static constexpr ValueKind kind = ValueKind::Int;
  static int From(const Value& v) { return v.as<int>() ? *v.as<int>() : 0; }
};
template <>
struct ArgTraits<float> {
  static constexpr ValueKind kind = ValueKind::Float;
  static float From(const Value& v) {
    if (auto* f = v.as<float>()) return *f;
    if (auto* i = v.as<int>()) return static_cast<float>(*i);
    return 0.0f;
  }
};
template <>
struct ArgTraits<std::string> {
  static constexpr ValueKind kind = ValueKind::String;
  static std::string From(const Value& v) { return v.as<std::string>() ? *v.as<std::string>() : std::string(); }
};
template <>
struct ArgTraits<Vec2> {
  static constexpr ValueKind kind = ValueKind::Vec2;
  static Vec2 From(const Value& v) { return v.as<Vec2>() ? *v.as<Vec2>() : Vec2(0); }
};
template <>
struct ArgTraits<Vec3> {
  static constexpr ValueKind kind = ValueKind::Vec3;
  static Vec3 From(const Value& v) { return v.as<Vec3>() ? *v.as<Vec3>() : Vec3(0); }
};
template <>
struct ArgTraits<Color> {
  static constexpr ValueKind kind = ValueKind::Color;
  static Color From(const Value& v) { return v.as<Color>() ? *v.as<Color>() : Color(); }
};

GameObject* ValueAsObject(const Value& v);
Component* ValueAsComponent(const Value& v);

template <>
struct ArgTraits<GameObject*> {
  static constexpr ValueKind kind = ValueKind::Object;
  static GameObject* From(const Value& v) { return ValueAsObject(v); }
};
template <>
struct ArgTraits<Ref<GameObject>> {
  static constexpr ValueKind kind = ValueKind::Object;
  static Ref<GameObject> From(const Value& v) { return ValueAsObject(v); }
};
template <class T>
  requires std::is_base_of_v<Component, T>
struct ArgTraits<T*> {
  static constexpr ValueKind kind = ValueKind::Component;
  static T* From(const Value& v) {
    if (Component* c = ValueAsComponent(v))
      if (T* t = dynamic_cast<T*>(c)) return t;
    if (GameObject* o = ValueAsObject(v)) return o->GetComponent<T>();
    return nullptr;
  }
};
template <class T>
  requires std::is_base_of_v<Component, T>
struct ArgTraits<Ref<T>> {
  static constexpr ValueKind kind = ValueKind::Component;
  static Ref<T> From(const Value& v) { return ArgTraits<T*>::From(v); }
};

template <class A>
using ArgType = std::remove_cvref_t<A>;

template <class A>
ParamSpec MakeParam() {
  ParamSpec p;
  p.kind = ArgTraits<ArgType<A>>::kind;
  p.typeName = ValueKindName(p.kind);
  if constexpr (std::is_pointer_v<ArgType<A>>) {
    using T = std::remove_pointer_t<ArgType<A>>;
    if constexpr (std::is_base_of_v<Component, T>)
      p.acceptsComponent = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
  }
  return p;
}

// ------------------------------------------------------------------ builder

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F>
  TypeBuilder& Field(std::string name, F T::*member) {
    info_.fields.push_back(MakeField<T>(std::move(name), member));
    return *this;
  }

  template <class R, class... A>
  TypeBuilder& Op(std::string name, R (T::*fn)(A...)) {
    AddOp<R, A...>(std::move(name), [fn](T& t, auto&&... a) { (t.*fn)(std::forward<decltype(a)>(a)...); });
    return *this;
  }
  template <class R, class... A>
  TypeBuilder& Op(std::string name, R (T::*fn)(A...) const) {
    AddOp<R, A...>(std::move(name), [fn](T& t, auto&&... a) { (t.*fn)(std::forward<decltype(a)>(a)...); });
    return *this;
  }

 private:
  template <class R, class... A, class Call>
  void AddOp(std::string name, Call call) {
    static_assert(sizeof...(A) <= 2, "bindable operations take at most two arguments");
    OpInfo op;
    op.name = std::move(name);
    op.params = {MakeParam<A>()...};
    op.call = [call](Component& c, std::span<const Value> args) {
      Invoke<A...>(static_cast<T&>(c), call, args, std::index_sequence_for<A...>{});
    };
    info_.ops.push_back(std::move(op));
  }
  template <class... A, class Call, size_t... I>
  static void Invoke(T& t, const Call& call, std::span<const Value> args, std::index_sequence<I...>) {
    static const Value kNone;
    call(t, ArgTraits<ArgType<A>>::From(I < args.size() ? args[I] : kNone)...);
  }

  TypeInfo& info_;
};

template <class T>
concept DescribedComponent = requires(TypeBuilder<T>& b) { T::Describe(b); };

// ------------------------------------------------------------------ registry

class TypeRegistry {
 public:
  static TypeRegistry& Get();

  // Registers T under `name`; Base, when given, must be registered first and
  // lends its fields and operations. T::Describe is called when it exists.
  template <class T, class Base = void>
  TypeInfo& Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    if (TypeInfo* existing = FindMutable(name)) return *existing;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->cppType = typeid(T);
    info->hookMask = HookMaskOf<T>();
    if constexpr (!std::is_void_v<Base>) info->base = Of(typeid(Base));
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    TypeBuilder<T> b(*info);
    if constexpr (DescribedComponent<T>) T::Describe(b);
    return Add(std::move(info));
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Of(std::type_index t) const;
  template <class T>
  const TypeInfo* Of() const {
    return Of(typeid(T));
  }
  std::vector<const TypeInfo*> All() const;

  // A new component of a registered type on `obj`, with its lifecycle run.
  Component* AddComponent(GameObject& obj, const TypeInfo& type) const;

 private:
  TypeInfo& Add(std::unique_ptr<TypeInfo> info);
  TypeInfo* FindMutable(std::string_view name);

  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byCpp_;
};

// The operation `op` of the component's type (or a base), or null.
const OpInfo* FindOperation(const Component& c, std::string_view op);
// Calls `op` by name; false (with a warning) when the component's type has no
// such operation. Missing arguments take defaults; extra ones are ignored.
bool CallOperation(Component& c, std::string_view op, std::span<const Value> args = {});
// Calls `op` on every component of `obj` that has it; true when any had it.
bool SendMessage(GameObject& obj, std::string_view op, std::span<const Value> args = {});

}  // namespace sd
