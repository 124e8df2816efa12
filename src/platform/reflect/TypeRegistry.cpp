/*
 * Stores the type descriptions and runs operations by name on live components. Register fills a
 * TypeInfo and hands it to Add, after which look-ups by name or C++ type return pointers into the
 * registry. FindField, FindOp and IsA climb the chain of bases. CallOperation, SendMessage and
 * EventBinding::Invoke all resolve a name through FindOperation or FindOp and then call the stored
 * function with a span of Values.
 */
#include "platform/reflect/TypeRegistry.h"

#include <algorithm>
#include <stdexcept>

#include "platform/reflect/EventBinding.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"

namespace sd {

// The walk starts at the type itself, so a derived field hides a base field of the same name.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& o : t->ops)
      if (o.name == n) return &o;
  return nullptr;
}

// Types are compared by address, so both must be the registered TypeInfo and not a copy.
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
  std::vector<const FieldInfo*> out;
  // The chain was gathered from derived to base, so it is read backwards to put base fields first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& f : (*it)->fields) out.push_back(&f);
  return out;
}

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
  TypeInfo* raw = info.get();
  // The maps hold plain pointers into objects owned by types_. Growing that vector moves only the
  // unique_ptrs, so the pointers and the returned reference stay valid.
  byName_[raw->name] = raw;
  byCpp_[raw->cppType] = raw;
  types_.push_back(std::move(info));
  return *raw;
}

void TypeRegistry::ThrowRegisteredTwice(const std::string& name) {
  throw std::logic_error("the component type \"" + name + "\" is registered twice");
}

TypeInfo* TypeRegistry::FindMutable(std::string_view name) {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Of(std::type_index t) const {
  auto it = byCpp_.find(t);
  return it == byCpp_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (const auto& t : types_) out.push_back(t.get());
  return out;
}

Component* TypeRegistry::AddComponent(GameObject& obj, const TypeInfo& type) const {
  // Register leaves create empty for abstract types and those without a default constructor.
  if (!type.create) {
    LogError("AddComponent: " + type.name + " cannot be created on its own");
    return nullptr;
  }
  return obj.AddComponent(type.create(), &type, type.hookMask);
}

const TypeInfo* LookupTypeInfo(const std::type_info& t) { return TypeRegistry::Get().Of(std::type_index(t)); }

uint32_t TypeNumber(const TypeInfo* t) {
  if (!t) return 0;
  if (t->number == 0) {
    // The number is the list's size after the push, so it is the index plus one: with four types
    // listed, the next gets 5. That keeps 0 free for a null type and for one not yet numbered.
    component_detail::typesByNumber.push_back(t);
    t->number = static_cast<uint32_t>(component_detail::typesByNumber.size());
  }
  return t->number;
}

// ------------------------------------------------------------------ operations

GameObject* ValueAsObject(const Value& v) {
  if (auto* o = v.as<Ref<GameObject>>()) return o->get();
  // A component reference stands for the object it sits on; one whose component is gone gives
  // null.
  if (auto* c = v.as<Ref<Component>>())
    if (Component* comp = c->get()) return &comp->gameObject();
  return nullptr;
}

Component* ValueAsComponent(const Value& v) {
  if (auto* c = v.as<Ref<Component>>()) return c->get();
  return nullptr;
}

const OpInfo* FindOperation(const Component& c, std::string_view op) {
  const TypeInfo* t = c.typeInfo();
  return t ? t->FindOp(op) : nullptr;
}

bool CallOperation(Component& c, std::string_view op, std::span<const Value> args) {
  const OpInfo* info = FindOperation(c, op);
  if (!info) {
    LogWarning(c.typeName() + " has no operation \"" + std::string(op) + "\"");
    return false;
  }
  info->call(c, args);
  return true;
}

bool SendMessage(GameObject& obj, std::string_view op, std::span<const Value> args) {
  bool any = false;
  // Components are collected first: an operation may add or remove components.
  std::vector<Ref<Component>> targets;
  for (const auto& c : obj.components())
    if (FindOperation(*c, op)) targets.emplace_back(c.get());
  // Each Ref is read again just before its call, so a component destroyed by an earlier operation
  // is skipped.
  for (auto& r : targets)
    if (Component* c = r.get()) {
      any = true;
      Scene::Guard(*c, "SendMessage", [&] { FindOperation(*c, op)->call(*c, args); });
    }
  return any;
}

// ------------------------------------------------------------------ bindings

bool EventBinding::Invoke(std::span<const Value> eventArgs) const {
  GameObject* obj = target.get();
  if (!obj || op.empty()) return false;
  Component* comp = nullptr;
  for (const auto& c : obj->components()) {
    const TypeInfo* t = c->typeInfo();
    if (!t) continue;
    // With a type name, components of that type or derived from it qualify, and an unregistered
    // name matches none. Without one, the first component that has the operation is taken.
    if (!type.empty()) {
      const TypeInfo* want = TypeRegistry::Get().Find(type);
      if (!want || !t->IsA(*want)) continue;
    }
    if (t->FindOp(op)) {
      comp = c.get();
      break;
    }
  }
  if (!comp) {
    LogWarning("binding: " + obj->path() + " has no " + (type.empty() ? std::string("component") : type) +
               " with operation \"" + op + "\"");
    return false;
  }
  const OpInfo* info = FindOperation(*comp, op);
  std::span<const Value> use = args;
  // Arguments written in the binding win over the event's. Otherwise the event's are used only if
  // there are enough: an event with two values feeds a one-parameter operation its first value,
  // while an event with one value gives a two-parameter operation nothing, and both parameters
  // take their defaults.
  if (args.empty() && !eventArgs.empty() && eventArgs.size() >= info->params.size()) use = eventArgs;
  Scene::Guard(*comp, "binding", [&] { info->call(*comp, use); });
  return true;
}

void InvokeAll(const std::vector<EventBinding>& bindings, std::span<const Value> eventArgs) {
  // Copied: a bound operation may change the list it came from.
  const std::vector<EventBinding>& copy = bindings;
  for (const auto& b : copy) b.Invoke(eventArgs);
}

}  // namespace sd
