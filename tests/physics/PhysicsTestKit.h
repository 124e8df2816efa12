#pragma once
// Small builders for physics scenarios made in code: boxes, bodies and a
// component that writes down every contact event its object hears.

#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"

namespace sd::physicstest {

// "<label> enter <other>" and so on, in the order heard.
struct ContactLog : Component {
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

inline int Count(const std::vector<std::string>& log, const std::string& line) {
  int n = 0;
  for (const auto& l : log) n += l == line;
  return n;
}

}  // namespace sd::physicstest
