#pragma once
// The type registry: each component type describes its fields and bindable
// operations once, and that description serves loading, copying, bound events,
// delayed calls by name and messages. Each name is written once:
//
//   void CarPlayer::Describe(sd::TypeBuilder<CarPlayer>& t) {
//     SD_FIELDS(t, runSpeed, isMain);          // members, bound under their own names
//     SD_OPS(t, Accelerate, FinishRoutine);    // an operation returning a Routine is
//                                              // started on the component
//     t.Op("StartPlayerDel", [](CarPlayer& c, float d) { c.Invoke("StartPlayer", d); });
//   }
//   t.Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius);  // behind accessors
//   SD_REGISTER(registry, CarPlayer, CarTrigger);       // registered under the class names
//   SD_REGISTER_DERIVED(registry, BoxCollider, Collider);
//   TypeInfo& body = SD_REGISTER_TYPE(registry, Rigidbody);  // for checks added after
//
// Each folder has one Register*Types(TypeRegistry&) that the app calls once at
// start-up; a type name registered twice is an error.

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
#include "platform/time/Routine.h"

namespace sd {

struct ParamSpec {
  ValueKind kind = ValueKind::None;
  std::string typeName;
  bool (*acceptsComponent)(const Component*) = nullptr;  // for component parameters
  std::type_index assetType = typeid(void);              // for asset parameters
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
  mutable uint32_t number = 0;  // what components of this type keep (TypeNumber); 0 until first used

  // A field or operation by name, here or in a base; null when there is none.
  const FieldInfo* FindField(std::string_view n) const;
  const OpInfo* FindOp(std::string_view n) const;
  // Whether this type is `other` or derives from it.
  bool IsA(const TypeInfo& other) const;
  // Every field of this type and its bases, bases first.
  std::vector<const FieldInfo*> AllFields() const;
};

// ------------------------------------------------------------------ arguments

// How an operation's argument of type A is read from a bound Value.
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

// The object or component an argument value names (null when it names none).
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

// An asset, as fields hold it: written in a binding as the asset's name.
template <class A>
struct ArgTraits<std::shared_ptr<A>> {
  static constexpr ValueKind kind = ValueKind::Asset;
  static std::shared_ptr<A> From(const Value& v) {
    const AssetValue* a = v.as<AssetValue>();
    if (!a || a->kind != std::type_index(typeid(A))) return nullptr;
    return std::static_pointer_cast<A>(a->asset);
  }
};

template <class A>
using ArgType = std::remove_cvref_t<A>;

template <class A>
struct IsSharedPtr : std::false_type {};
template <class A>
struct IsSharedPtr<std::shared_ptr<A>> : std::true_type {
  using Element = A;
};

// What an operation's parameter of type A takes: its kind and the name of its type.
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
  if constexpr (IsSharedPtr<ArgType<A>>::value) p.assetType = typeid(typename IsSharedPtr<ArgType<A>>::Element);
  return p;
}

// ------------------------------------------------------------------ builder

template <class T>
class TypeBuilder {
 public:
  using Self = T;
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // A member field under `name` (SD_FIELDS names them after the members).
  template <class F>
  TypeBuilder& Field(std::string name, F T::*member) {
    info_.fields.push_back(MakeField<T>(std::move(name), member));
    return *this;
  }

  // A field kept behind accessors, under `name`: templates, copies and
  // overrides read it with the getter and write it with the setter.
  template <class F, class S>
  TypeBuilder& Property(std::string name, F (T::*getter)() const, void (T::*setter)(S)) {
    info_.fields.push_back(MakeProperty<T, std::remove_cvref_t<F>>(std::move(name), getter, setter));
    return *this;
  }

  // A member function; one that returns a Routine is started on the component.
  template <class R, class... A>
  TypeBuilder& Op(std::string name, R (T::*fn)(A...)) {
    AddOp<R, A...>(std::move(name), [fn](T& t, auto&&... a) { return (t.*fn)(std::forward<decltype(a)>(a)...); });
    return *this;
  }
  template <class R, class... A>
  TypeBuilder& Op(std::string name, R (T::*fn)(A...) const) {
    AddOp<R, A...>(std::move(name), [fn](T& t, auto&&... a) { return (t.*fn)(std::forward<decltype(a)>(a)...); });
    return *this;
  }
  // A small adapter written in place: a lambda taking (T&, up to two arguments).
  template <class L>
  requires requires { &std::remove_cvref_t<L>::operator(); }
  TypeBuilder& Op(std::string name, L&& fn) {
    AddLambda(std::move(name), std::forward<L>(fn), &std::remove_cvref_t<L>::operator());
    return *this;
  }

 private:
  template <class L, class C, class R, class First, class... A>
  void AddLambda(std::string name, L&& fn, R (C::*)(First, A...) const) {
    static_assert(std::is_same_v<std::remove_cvref_t<First>, T>, "an operation lambda takes the component first");
    AddOp<R, A...>(std::move(name),
                   [fn = std::forward<L>(fn)](T& t, auto&&... a) { return fn(t, std::forward<decltype(a)>(a)...); });
  }
  template <class L, class C, class R, class First, class... A>
  void AddLambda(std::string name, L&& fn, R (C::*)(First, A...)) {
    static_assert(std::is_same_v<std::remove_cvref_t<First>, T>, "an operation lambda takes the component first");
    AddOp<R, A...>(std::move(name), [fn = std::forward<L>(fn)](T& t, auto&&... a) mutable {
      return fn(t, std::forward<decltype(a)>(a)...);
    });
  }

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
    if constexpr (std::is_same_v<decltype(call(t, ArgTraits<ArgType<A>>::From(kNone)...)), Routine>)
      t.StartRoutine(call(t, ArgTraits<ArgType<A>>::From(I < args.size() ? args[I] : kNone)...));
    else
      call(t, ArgTraits<ArgType<A>>::From(I < args.size() ? args[I] : kNone)...);
  }

  TypeInfo& info_;
};

template <class T>
concept DescribedComponent = requires(TypeBuilder<T>& b) {
  T::Describe(b);
};

// ------------------------------------------------------------------ registry

class TypeRegistry {
 public:
  // The process's one registry.
  static TypeRegistry& Get();

  // Registers T under `name`; Base, when given, must be registered first and
  // lends its fields and operations. T::Describe is called when it exists.
  // Throws std::logic_error when `name` is already registered.
  template <class T, class Base = void>
  TypeInfo& Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    if (FindMutable(name)) ThrowRegisteredTwice(name);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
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
  [[noreturn]] static void ThrowRegisteredTwice(const std::string& name);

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

// ------------------------------------------------------------------ one name, written once

#define SD_PARENS_ ()
#define SD_EXPAND_(...) SD_EXPAND4_(SD_EXPAND4_(SD_EXPAND4_(SD_EXPAND4_(__VA_ARGS__))))
#define SD_EXPAND4_(...) SD_EXPAND3_(SD_EXPAND3_(SD_EXPAND3_(SD_EXPAND3_(__VA_ARGS__))))
#define SD_EXPAND3_(...) SD_EXPAND2_(SD_EXPAND2_(SD_EXPAND2_(SD_EXPAND2_(__VA_ARGS__))))
#define SD_EXPAND2_(...) SD_EXPAND1_(SD_EXPAND1_(SD_EXPAND1_(SD_EXPAND1_(__VA_ARGS__))))
#define SD_EXPAND1_(...) __VA_ARGS__
// Applies macro(ctx, x) to each x of the list (up to 256 names).
#define SD_FOR_EACH_(macro, ctx, ...) __VA_OPT__(SD_EXPAND_(SD_FOR_EACH_STEP_(macro, ctx, __VA_ARGS__)))
#define SD_FOR_EACH_STEP_(macro, ctx, x, ...) \
  macro(ctx, x) __VA_OPT__(SD_FOR_EACH_AGAIN_ SD_PARENS_(macro, ctx, __VA_ARGS__))
#define SD_FOR_EACH_AGAIN_() SD_FOR_EACH_STEP_

#define SD_FIELD_ONE_(t, name) t.Field(#name, &std::remove_reference_t<decltype(t)>::Self::name);
#define SD_OP_ONE_(t, name) t.Op(#name, &std::remove_reference_t<decltype(t)>::Self::name);
#define SD_REGISTER_ONE_(r, Type) r.Register<Type>(#Type);

// Fields and operations of the described type, each bound under its member's name.
// Each expands to one statement, so it can stand under an `if`.
#define SD_FIELDS(t, ...)                       \
  do {                                          \
    SD_FOR_EACH_(SD_FIELD_ONE_, t, __VA_ARGS__) \
  } while (0)
#define SD_OPS(t, ...)                       \
  do {                                       \
    SD_FOR_EACH_(SD_OP_ONE_, t, __VA_ARGS__) \
  } while (0)
// Component types registered under their class names.
#define SD_REGISTER(r, ...)                        \
  do {                                             \
    SD_FOR_EACH_(SD_REGISTER_ONE_, r, __VA_ARGS__) \
  } while (0)
#define SD_REGISTER_DERIVED(r, Type, Base) r.Register<Type, Base>(#Type)
// One type under its class name, as an expression giving its TypeInfo&.
#define SD_REGISTER_TYPE(r, Type) r.Register<Type>(#Type)
