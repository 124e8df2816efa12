#include <gtest/gtest.h>

#include "platform/scene/ComponentCast.h"
#include "platform/scene/GameObject.h"

namespace {

using sd::Component;
using sd::ComponentCast;

struct Listener {
  virtual ~Listener() = default;
  int heard = 0;
};
struct Plain : Component {};
struct Heard : Component, Listener {};  // Listener sits past Component: a non-zero offset
struct MoreHeard : Heard {};
struct Other : Component {};

// Asked twice per pair: the first answer is dynamic_cast's, the second the
// table's, and both must be dynamic_cast's.
TEST(ComponentCast, AnswersAsDynamicCastDoesForEveryDynamicType) {
  Plain plain;
  Heard heard;
  MoreHeard more;
  Other other;
  Component* all[] = {&plain, &heard, &more, &other};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (Component* c : all) {
      EXPECT_EQ(ComponentCast<Listener>(c), dynamic_cast<Listener*>(c));
      EXPECT_EQ(ComponentCast<Heard>(c), dynamic_cast<Heard*>(c));
      EXPECT_EQ(ComponentCast<MoreHeard>(c), dynamic_cast<MoreHeard*>(c));
      EXPECT_EQ(ComponentCast<Component>(c), c);
      EXPECT_EQ(ComponentCast<const Listener>(static_cast<const Component*>(c)), dynamic_cast<const Listener*>(c));
    }
  }
  ASSERT_NE(static_cast<void*>(ComponentCast<Listener>(&heard)), static_cast<void*>(&heard)) << "the offset is tested";
  ComponentCast<Listener>(&more)->heard = 3;
  EXPECT_EQ(more.heard, 3);
}

TEST(ComponentCast, GetComponentFindsByBaseAndSkipsOthers) {
  sd::GameObject obj("O");
  obj.AddComponent<Other>();
  auto* h = obj.AddComponent<MoreHeard>();
  EXPECT_EQ(obj.GetComponent<Listener>(), static_cast<Listener*>(h));
  EXPECT_EQ(obj.GetComponent<Heard>(), h);
  EXPECT_EQ(obj.GetComponent<Plain>(), nullptr);
  EXPECT_EQ(obj.GetComponents<Component>().size(), 2u);
}

}  // namespace
