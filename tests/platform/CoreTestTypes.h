/*
 * Supplies three components that make engine behaviour visible to tests. One writes its lifecycle
 * hooks to a log shared by all instances, one carries a described field of many kinds, and one
 * records the operations called on it. Describe exposes their fields or operations to the type
 * registry once RegisterCoreTestTypes has run. The shared log outlives a test, so a test clears it
 * before comparing.
 */
#pragma once
// Small component types for the engine core's tests.

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/assets/TemplateRef.h"
#include "platform/reflect/EventBinding.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"

namespace coretest {

using namespace sd;

// Every hook call, in order, across all probes.
std::vector<std::string>& Events();

struct TestProbe : Component {
  std::string label;
  static void Describe(TypeBuilder<TestProbe>& t) { SD_FIELDS(t, label); }
  // AddComponent on an active object runs this before the caller can set label, which logs "Awake
  // " with nothing after it.
  void Awake() override { Events().push_back("Awake " + label); }
  void OnEnable() override { Events().push_back("OnEnable " + label); }
  void Start() override { Events().push_back("Start " + label); }
  void Update() override { Events().push_back("Update " + label); }
  void OnDisable() override { Events().push_back("OnDisable " + label); }
  void OnDestroy() override { Events().push_back("OnDestroy " + label); }
};

struct TestHolder : Component {
  bool b = false;
  int i = 0;
  float f = 0;
  std::string s;
  Vec3 v{0};
  Color c;
  Quat q{1, 0, 0, 0};
  std::vector<int> ints;
  Ref<GameObject> other;
  Ref<TestHolder> peer;
  std::vector<Ref<GameObject>> many;
  std::vector<EventBinding> onFire;
  std::vector<TemplateRef> later;
  // Left out of the SD_FIELDS list below, so the description does not mention it.
  int notDescribed = 7;
  static void Describe(TypeBuilder<TestHolder>& t) {
    SD_FIELDS(t, b, i, f, s, v, c, q, ints, other, peer, many, onFire, later);
  }
};

// Each operation appends its name and arguments as text, so WithBool(true) leaves "WithBool true"
// and a null object leaves "WithObject null".
struct TestReceiver : Component {
  std::vector<std::string> calls;
  void Plain() { calls.push_back("Plain"); }
  void WithBool(bool v) { calls.push_back(std::string("WithBool ") + (v ? "true" : "false")); }
  void WithInt(int v) { calls.push_back("WithInt " + std::to_string(v)); }
  void WithFloat(float v) { calls.push_back("WithFloat " + logfmt::Format(v)); }
  void WithString(const std::string& v) { calls.push_back("WithString " + v); }
  void WithObject(GameObject* o) { calls.push_back("WithObject " + (o ? o->name() : std::string("null"))); }
  void WithComponent(TestHolder* h) {
    calls.push_back("WithComponent " + (h ? h->gameObject().name() : std::string("null")));
  }
  void Two(int a, float b) { calls.push_back("Two " + std::to_string(a) + " " + logfmt::Format(b)); }
  static void Describe(TypeBuilder<TestReceiver>& t) {
    SD_OPS(t, Plain, WithBool, WithInt, WithFloat, WithString, WithObject, WithComponent, Two);
  }
};

void RegisterCoreTestTypes();

}  // namespace coretest
