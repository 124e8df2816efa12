#pragma once
// Value checks on described fields: a template that sets a field to a value
// the component cannot work with fails to load, with the usual message naming
// the file, the JSON path and the reason.
//
//   CheckField(info, "radius", &SphereCollider::radius,   // a member or a getter
//              [](float r) { return r < 0 ? "a radius cannot be negative" : nullptr; });

#include <string_view>

#include "platform/reflect/TypeRegistry.h"

namespace sd {

// Wraps the loader of field `name`: after loading, `check` returns null or why the value is refused.
template <class T, class F, class Check>
void CheckField(TypeInfo& info, std::string_view name, F T::*member, Check check) {
  for (FieldInfo& f : info.fields) {
    if (f.name != name) continue;
    auto inner = f.load;
    f.load = [inner, member, check](void* owner, const Json& j, LoadContext& ctx) {
      inner(owner, j, ctx);
      if (const char* why = check(FieldOwner<T>(owner).*member)) ctx.Fail(why);
    };
  }
}

// The same for a field kept behind accessors (TypeBuilder::Property), read back with its getter.
template <class T, class F, class Check>
void CheckField(TypeInfo& info, std::string_view name, F (T::*getter)() const, Check check) {
  for (FieldInfo& f : info.fields) {
    if (f.name != name) continue;
    auto inner = f.load;
    f.load = [inner, getter, check](void* owner, const Json& j, LoadContext& ctx) {
      inner(owner, j, ctx);
      if (const char* why = check((FieldOwner<T>(owner).*getter)())) ctx.Fail(why);
    };
  }
}

}  // namespace sd
