/*
 * Registers one component type through the field and operation macros, then calls its operations
 * by name and checks the effect on the component. The type registry is reached through a global
 * accessor and outlives each test's engine, so a registration made for one test is still there for
 * the next. A call goes from the operation's name and its Value arguments to the member function,
 * routine or lambda bound under that name.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "CoreTestTypes.h"

using namespace sd;
using namespace coretest;

namespace {

// Described with the name-once form: fields and operations by member name, a
// routine bound as an operation, and a lambda adapter with a fixed argument.
struct Written : Component {
  int count = 0;
  float speed = 1;
  std::vector<std::string> log;
  void Bump(int by) { count += by; }
  Routine Later(float seconds) {
    log.push_back("begin@" + std::to_string(Time::frameCount()));
    co_await Wait(seconds);
    log.push_back("after@" + std::to_string(Time::frameCount()));
  }
  static void Describe(TypeBuilder<Written>& t) {
    SD_FIELDS(t, count, speed);
    SD_OPS(t, Bump, Later);
    t.Op("BumpTen", [](Written& w) { w.Bump(10); });
    t.Op("Scaled", [](Written& w, float f) { w.speed *= f; });
  }
};

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry& r = TypeRegistry::Get();
    // Registering a name twice throws std::logic_error, so only the first test run in the process
    // registers the type.
    if (!r.Find("Written")) SD_REGISTER(r, Written);
  }
  Engine engine{EngineOptions{}};
};

TEST_F(RegistrationTest, NamesWrittenOnceBindFieldsAndOperations) {
  const TypeInfo* info = TypeRegistry::Get().Find("Written");
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->FindField("count"), nullptr);
  EXPECT_NE(info->FindField("speed"), nullptr);
  for (const char* op : {"Bump", "Later", "BumpTen", "Scaled"}) EXPECT_NE(info->FindOp(op), nullptr) << op;

  Written* w = engine.scene().CreateObject("w")->AddComponent<Written>();
  Value three{3};
  EXPECT_TRUE(CallOperation(*w, "Bump", std::span<const Value>(&three, 1)));
  EXPECT_TRUE(CallOperation(*w, "BumpTen"));
  // Bump adds 3, and BumpTen adds its fixed 10 without taking an argument.
  EXPECT_EQ(w->count, 13);
  Value half{0.5f};
  EXPECT_TRUE(CallOperation(*w, "Scaled", std::span<const Value>(&half, 1)));
  EXPECT_FLOAT_EQ(w->speed, 0.5f);
}

TEST_F(RegistrationTest, ARoutineOperationIsStartedOnItsComponent) {
  Written* w = engine.scene().CreateObject("w")->AddComponent<Written>();
  Value wait{0.1f};
  EXPECT_TRUE(CallOperation(*w, "Later", std::span<const Value>(&wait, 1)));
  EXPECT_EQ(w->log, std::vector<std::string>{"begin@0"});
  engine.RunFrames(5);
  // At 30 frames per second 0.1 s is three frames, so the wait begun at frame 0 ends on frame 3,
  // within the five frames run.
  EXPECT_EQ(w->log, (std::vector<std::string>{"begin@0", "after@3"}));

  // Owned by the component: deactivating its object ends the routine.
  CallOperation(*w, "Later", std::span<const Value>(&wait, 1));
  w->gameObject().SetActive(false);
  engine.RunFrames(5);
  // The second run adds only its begin entry to the two from the first; an after entry would make
  // four.
  EXPECT_EQ(w->log.size(), 3u);
}

TEST_F(RegistrationTest, ATypeNameRegisteredTwiceIsAnError) {
  TypeRegistry& r = TypeRegistry::Get();
  const TypeInfo* before = r.Find("Written");
  try {
    SD_REGISTER(r, Written);
    FAIL() << "a second registration was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"Written\""), std::string::npos) << e.what();
  }
  // Under another class, too, and the first registration stays.
  EXPECT_THROW(r.Register<TestProbe>("Written"), std::logic_error);
  EXPECT_EQ(r.Find("Written"), before);
  EXPECT_EQ(r.Find("Written")->cppType, std::type_index(typeid(Written)));
}

}  // namespace
