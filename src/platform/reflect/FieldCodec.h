#pragma once
// How each field type is read from JSON and copied between objects. Copying
// remaps every reference that points inside the copied subtree to its copy.
//
// Field types: bool, int, float, string, vec2, vec3, vec4, colour, rotation
// (Euler degrees), gradient, enums with a name table, lists of these,
// references to objects and components, assets (shared_ptr of an asset type),
// event bindings, argument values and plain records with a Describe function.

#include <concepts>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/Value.h"
#include "platform/scene/Ref.h"
#include "platform/scene/RefAccess.h"

namespace sd {

class Component;
class GameObject;
struct EventBinding;

struct CopyContext {
  // Handles from outside the copied subtree; set when copying into a scene,
  // where references written {"scene": ...} are looked up (SceneRef.h).
  std::function<Handle(const CopyContext&, Handle)> outside;

  // Room for `n` more entries.
  void Reserve(size_t n) { map_.reserve(map_.size() + n); }
  // Records that the source object or component `from` is copied as `to`.
  void Map(Handle from, Handle to) {
    map_.push_back({from, to});
    sorted_ = map_.size() <= kScanned;
  }
  // The copy of `h` when it lies inside what is copied, else what `outside`
  // makes of it (by default `h` itself).
  Handle Remap(Handle h) const {
    if (h.isNull()) return h;
    if (const Handle* to = Find(h)) return *to;
    return outside ? outside(*this, h) : h;
  }
  size_t mapped() const { return map_.size(); }

  // The list of entries, handed over with its room, so that many small
  // copies in a row (a field of figures) need not each allocate one. A
  // context given a list starts empty; one that gives it away is empty.
  using Entries = std::vector<std::pair<Handle, Handle>>;
  void Adopt(Entries&& room) {
    if (!map_.empty()) return;  // only a fresh context takes one
    map_ = std::move(room);
    map_.clear();
    sorted_ = true;
  }
  Entries Release() {
    Entries out = std::move(map_);
    map_.clear();
    sorted_ = true;
    return out;
  }

 private:
  // A copy of a template is a handful of entries, looked up by a scan; a
  // large tree's are sorted once, on the first look-up, and searched.
  static constexpr size_t kScanned = 24;
  const Handle* Find(Handle h) const;

  mutable std::vector<std::pair<Handle, Handle>> map_;  // source -> copy
  mutable bool sorted_ = true;
};

struct FieldInfo {
  std::string name;
  // `owner` is the Component* of a component type, or the record itself.
  std::function<void(void* owner, const Json&, LoadContext&)> load;
  std::function<void(void* dst, const void* src, CopyContext&)> copy;
};

struct RecordInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  // A field by name, or null.
  const FieldInfo* Find(std::string_view n) const;
};

// ------------------------------------------------------------------ JSON access
// Kept out of line so that headers need only the JSON forward declarations.
size_t JsonArraySize(const Json& j, LoadContext& ctx);  // fails unless j is a list
const Json& JsonElement(const Json& j, size_t i);
bool JsonIsNull(const Json& j);

// A field's value from JSON; a malformed value fails through `ctx` with the reason.
void LoadValue(bool& v, const Json& j, LoadContext& ctx);
void LoadValue(int& v, const Json& j, LoadContext& ctx);
void LoadValue(float& v, const Json& j, LoadContext& ctx);
void LoadValue(double& v, const Json& j, LoadContext& ctx);
void LoadValue(std::string& v, const Json& j, LoadContext& ctx);
void LoadValue(Vec2& v, const Json& j, LoadContext& ctx);
void LoadValue(Vec3& v, const Json& j, LoadContext& ctx);
void LoadValue(Vec4& v, const Json& j, LoadContext& ctx);
void LoadValue(Color& v, const Json& j, LoadContext& ctx);
void LoadValue(Quat& v, const Json& j, LoadContext& ctx);  // Euler degrees [x, y, z]
void LoadValue(Gradient& v, const Json& j, LoadContext& ctx);
void LoadValue(Value& v, const Json& j, LoadContext& ctx);
void LoadValue(EventBinding& v, const Json& j, LoadContext& ctx);

// A described record (a plain struct) from a JSON object, and copied field by field.
void LoadRecord(void* rec, const RecordInfo& info, const Json& j, LoadContext& ctx);
void CopyRecord(void* dst, const void* src, const RecordInfo& info, CopyContext& ctx);
// An enum's value by name (or number) from its list of names.
int LoadEnum(const Json& j, LoadContext& ctx, std::span<const std::pair<const char*, int>> names);

// A field's value copied into a copy of its object; references are remapped by `ctx`.
template <class F>
void CopyValue(F& dst, const F& src, CopyContext&) {
  dst = src;
}
void CopyValue(Value& dst, const Value& src, CopyContext& ctx);
void CopyValue(EventBinding& dst, const EventBinding& src, CopyContext& ctx);

// ------------------------------------------------------------------ records and enums

template <class R>
class RecordBuilder;

template <class R>
concept DescribedRecord = requires(RecordBuilder<R>& b) {
  R::Describe(b);
};

// Enums declare their names by specialising EnumNames<E> with
//   static constexpr std::pair<const char*, int> items[] = {{"Linear", 0}, ...};
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::items;
};

// The description of a record type (made once from its Describe).
template <class R>
const RecordInfo& RecordInfoOf();

// ------------------------------------------------------------------ codecs

// How a field of type F loads from JSON and copies; specialised below per kind.
template <class F>
struct FieldCodec {
  static void Load(F& v, const Json& j, LoadContext& ctx) { LoadValue(v, j, ctx); }
  static void Copy(F& d, const F& s, CopyContext& ctx) { CopyValue(d, s, ctx); }
};

template <class E>
requires NamedEnum<E>
struct FieldCodec<E> {
  static void Load(E& v, const Json& j, LoadContext& ctx) {
    v = static_cast<E>(LoadEnum(j, ctx, std::span(EnumNames<E>::items)));
  }
  static void Copy(E& d, const E& s, CopyContext&) { d = s; }
};

template <class R>
requires DescribedRecord<R>
struct FieldCodec<R> {
  static void Load(R& v, const Json& j, LoadContext& ctx) { LoadRecord(&v, RecordInfoOf<R>(), j, ctx); }
  static void Copy(R& d, const R& s, CopyContext& ctx) { CopyRecord(&d, &s, RecordInfoOf<R>(), ctx); }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static void Load(std::vector<E>& v, const Json& j, LoadContext& ctx) {
    const size_t n = JsonArraySize(j, ctx);
    v.clear();
    v.resize(n);  // sized first: deferred references point into the final storage
    for (size_t i = 0; i < n; ++i) {
      PathScope scope(ctx, i);
      if constexpr (std::is_same_v<E, bool>) {
        bool b = false;
        LoadValue(b, JsonElement(j, i), ctx);
        v[i] = b;
      } else {
        FieldCodec<E>::Load(v[i], JsonElement(j, i), ctx);
      }
    }
  }
  static void Copy(std::vector<E>& d, const std::vector<E>& s, CopyContext& ctx) {
    d.clear();
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      if constexpr (std::is_same_v<E, bool>) {
        d[i] = s[i];
      } else {
        FieldCodec<E>::Copy(d[i], s[i], ctx);
      }
    }
  }
};

// A reference field from JSON, resolved once the whole template exists.
void LoadRefSlot(Handle& slot, const Json& j, LoadContext& ctx, const RefSpec& refSpec);

template <class T>
struct FieldCodec<Ref<T>> {
  static void Load(Ref<T>& v, const Json& j, LoadContext& ctx) {
    RefSpec refSpec;
    refSpec.component = std::is_base_of_v<Component, T>;
    refSpec.typeName = typeid(T).name();
    refSpec.accepts = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
    LoadRefSlot(RefAccess::Slot(v), j, ctx, refSpec);
  }
  static void Copy(Ref<T>& d, const Ref<T>& s, CopyContext& ctx) { d = Ref<T>::FromHandle(ctx.Remap(s.handle())); }
};

template <class A>
struct FieldCodec<std::shared_ptr<A>> {
  static void Load(std::shared_ptr<A>& v, const Json& j, LoadContext& ctx) {
    if (JsonIsNull(j)) {
      v.reset();
      return;
    }
    std::string name;
    LoadValue(name, j, ctx);
    v = std::static_pointer_cast<A>(ctx.LoadAsset(std::type_index(typeid(A)), name));
  }
  static void Copy(std::shared_ptr<A>& d, const std::shared_ptr<A>& s, CopyContext&) { d = s; }
};

// ------------------------------------------------------------------ field makers

template <class F>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

// The object a field belongs to, from the untyped pointer the tables hold.
template <class Owner>
Owner& FieldOwner(void* p) {
  if constexpr (std::is_base_of_v<Component, Owner>)
    return *static_cast<Owner*>(static_cast<Component*>(p));
  else
    return *static_cast<Owner*>(p);
}

template <class Owner>
const Owner& FieldOwner(const void* p) {
  if constexpr (std::is_base_of_v<Component, Owner>)
    return *static_cast<const Owner*>(static_cast<const Component*>(p));
  else
    return *static_cast<const Owner*>(p);
}

// The table entry for a member field: its loader, copier and value access.
template <class Owner, class F>
FieldInfo MakeField(std::string name, F Owner::*member) {
  FieldInfo f;
  f.name = std::move(name);
  f.load = [member](void* p, const Json& j, LoadContext& ctx) {
    FieldCodec<F>::Load(FieldOwner<Owner>(p).*member, j, ctx);
  };
  f.copy = [member](void* d, const void* s, CopyContext& ctx) {
    FieldCodec<F>::Copy(FieldOwner<Owner>(d).*member, FieldOwner<Owner>(s).*member, ctx);
  };
  return f;
}

// The table entry for a field kept behind accessors: loading and copying go
// through the setter, so whatever the setter does on a change (telling a
// system) happens for template and copy writes too. For plain values, not
// references (those are resolved into the field's storage after loading).
template <class Owner, class F, class G, class S>
FieldInfo MakeProperty(std::string name, G getter, S setter) {
  static_assert(!IsRef<F>::value, "a reference field needs storage of its own, not accessors");
  FieldInfo f;
  f.name = std::move(name);
  f.load = [getter, setter](void* p, const Json& j, LoadContext& ctx) {
    Owner& o = FieldOwner<Owner>(p);
    F v = (o.*getter)();
    FieldCodec<F>::Load(v, j, ctx);
    (o.*setter)(std::move(v));
  };
  f.copy = [getter, setter](void* d, const void* s, CopyContext& ctx) {
    F v = (FieldOwner<Owner>(d).*getter)();
    FieldCodec<F>::Copy(v, (FieldOwner<Owner>(s).*getter)(), ctx);
    (FieldOwner<Owner>(d).*setter)(std::move(v));
  };
  return f;
}

template <class R>
class RecordBuilder {
 public:
  using Self = R;
  explicit RecordBuilder(RecordInfo& info) : info_(info) {}
  // The record's name in messages; Field adds a member field.
  RecordBuilder& Name(std::string n) {
    info_.name = std::move(n);
    return *this;
  }
  template <class F>
  RecordBuilder& Field(std::string name, F R::*member) {
    info_.fields.push_back(MakeField<R>(std::move(name), member));
    return *this;
  }

 private:
  RecordInfo& info_;
};

template <class R>
const RecordInfo& RecordInfoOf() {
  static const RecordInfo info = [] {
    RecordInfo i;
    RecordBuilder<R> b(i);
    R::Describe(b);
    return i;
  }();
  return info;
}

}  // namespace sd
