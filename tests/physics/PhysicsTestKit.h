/*
 * Sets up objects with box colliders and bodies, and turns the contact callbacks they receive into
 * lines of text a test can compare. Listeners given the same vector share one log, so it keeps the
 * order of events across objects, and Count tells how often a line came up in it. LoadField stands
 * apart and sets a component's field by name from JSON.
 */
#pragma once
// Small builders for physics scenarios made in code: boxes, bodies and a
// component that writes down every contact event its object hears.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Scene.h"

namespace sd::physicstest {

// A field written as a template's loader writes it (through the type
// registry, not a setter).
struct PlainLoad : LoadContext {
  PlainLoad() : LoadContext("test.json") {}
  // References are dropped here and assets load as null, so only fields holding plain values get
  // anything useful from this context.
  void DeferRef(Handle&, const Json&, const RefSpec&) override {}
  std::shared_ptr<void> LoadAsset(std::type_index, const std::string&) override { return nullptr; }
};

// A failed ASSERT returns from this helper only; the calling test runs on with the field unset.
inline void LoadField(Component& c, const char* field, const Json& value) {
  const FieldInfo* f = c.typeInfo()->FindField(field);
  ASSERT_NE(f, nullptr) << field;
  PlainLoad ctx;
  f->load(static_cast<void*>(&c), value, ctx);
}

// "<label> enter <other>" and so on, in the order heard.
struct ContactLog : Component {
  // Borrowed from the test, so it must outlive every callback; while null, events are dropped.
  std::vector<std::string>* out = nullptr;
  std::string label;
  void Write(const char* what, Collider& other) {
    if (out) out->push_back(label + " " + what + " " + other.gameObject().name());
  }
  void OnTriggerEnter(Collider& o) override { Write("enter", o); }
  void OnTriggerExit(Collider& o) override { Write("exit", o); }
  void OnCollisionEnter(Collision& c) override {
    if (out && c.collider) out->push_back(label + " collide " + c.collider->gameObject().name());
  }
};

// An empty label falls back to the object's name, giving lines such as "Mover enter Gate".
inline ContactLog* Listen(GameObject* obj, std::vector<std::string>& out, std::string label = "") {
  auto* l = obj->AddComponent<ContactLog>();
  l->out = &out;
  l->label = label.empty() ? obj->name() : std::move(label);
  return l;
}

inline BoxCollider* AddBox(GameObject* obj, Vec3 size, bool trigger = false, Vec3 center = Vec3(0)) {
  auto* b = obj->AddComponent<BoxCollider>();
  b->SetSize(size);
  b->SetTrigger(trigger);
  b->SetCenter(center);
  return b;
}

inline GameObject* Box(Scene& s, const std::string& name, Vec3 pos, Vec3 size, bool trigger = false,
                       GameObject* parent = nullptr) {
  GameObject* o = s.CreateObject(name, parent);
  o->transform().SetPosition(pos);
  AddBox(o, size, trigger);
  return o;
}

inline Rigidbody* AddBody(GameObject* obj, bool kinematic, float mass = 1, bool gravity = true) {
  auto* rb = obj->AddComponent<Rigidbody>();
  rb->isKinematic = kinematic;
  rb->mass = mass;
  rb->useGravity = gravity;
  return rb;
}

// Counts whole-line matches: "Late enter" does not count "Late enter Gate".
inline int Count(const std::vector<std::string>& log, const std::string& line) {
  int n = 0;
  for (const auto& l : log) n += l == line;
  return n;
}

}  // namespace sd::physicstest
