#pragma once
// Many questions of one kind about a tree in one pass: which of a list of
// component types an object carries (ComponentKinds), and every component of
// each of a list of types in a whole tree (ComponentsInTree). Checks that
// walk a large prototype and ask each object about a dozen types, or gather
// a dozen types one walk each, ask once per component instead: what each
// dynamic type converts to is worked out once, as ComponentCast does.
// The answers are those of GetComponent and GetComponentsInChildren(true).

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/ObjectAccess.h"

namespace sd {

template <class... Ts>
class ComponentKinds {
  static_assert(sizeof...(Ts) >= 1 && sizeof...(Ts) <= 62, "one mask bit per type");

 public:
  using Mask = uint64_t;

  // Where T stands among Ts.
  template <class T>
  static constexpr size_t IndexOf() {
    size_t index = sizeof...(Ts), i = 0;
    ((index = std::is_same_v<T, Ts> && index == sizeof...(Ts) ? i : index, ++i), ...);
    static_assert(((std::is_same_v<T, Ts> ? 1 : 0) + ...) >= 1, "T is not one of the kinds");
    return index;
  }

  // The bit that stands for T (one of Ts).
  template <class T>
  static constexpr Mask bit = Mask{1} << IndexOf<T>();

  // The kinds the live components of `o` are (or derive from).
  static Mask Of(const GameObject& o) {
    Mask m = 0;
    for (const auto& c : o.components())
      if (!ObjectAccess::IsPendingDestroy(*c)) m |= MaskOf(*c);
    return m;
  }

  // `o`'s first T, looked for only when `kinds` (Of(o)) says it has one.
  template <class T>
  static T* Get(const GameObject& o, Mask kinds) {
    return (kinds & bit<T>) ? o.GetComponent<T>() : nullptr;
  }

  // The kinds one component is, from a table keyed by its dynamic type.
  static Mask MaskOf(Component& c) {
    static detail::CastTable table;  // masks stay below the table's two marks
    const std::type_info* type = &typeid(c);
    ptrdiff_t m = table.Find(type);
    if (m == detail::CastTable::kUnknown) {
      m = 0;
      size_t i = 0;
      ((m |= ComponentCast<Ts>(&c) ? ptrdiff_t{1} << i : 0, ++i), ...);
      table.Add(type, m);
    }
    return static_cast<Mask>(m);
  }
};

// Every component of each of Ts in `root` and its whole subtree, inactive
// objects too, each list in tree order (an object's own components before
// its children's), as GetComponentsInChildren<T>(true) gives them.
template <class... Ts>
class ComponentsInTree {
 public:
  explicit ComponentsInTree(const GameObject& root) { Walk(root); }

  template <class T>
  const std::vector<T*>& Get() const {
    return std::get<std::vector<T*>>(lists_);
  }

 private:
  using Kinds = ComponentKinds<Ts...>;

  void Walk(const GameObject& o) {
    for (const auto& c : o.components()) {
      if (ObjectAccess::IsPendingDestroy(*c)) continue;
      const typename Kinds::Mask m = Kinds::MaskOf(*c);
      if (m) (Add<Ts>(*c, m), ...);
    }
    for (int i = 0; i < o.childCount(); ++i) Walk(*o.GetChild(i));
  }
  template <class T>
  void Add(Component& c, typename Kinds::Mask m) {
    if (m & Kinds::template bit<T>) std::get<std::vector<T*>>(lists_).push_back(ComponentCast<T>(&c));
  }

  std::tuple<std::vector<Ts*>...> lists_;
};

}  // namespace sd
