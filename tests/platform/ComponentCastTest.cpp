/*
 * Checks two quicker ways of finding components against slower ones that serve as the reference.
 * ComponentCast is compared with dynamic_cast over four component types, and the ComponentKinds
 * mask and the ComponentsInTree lists with GetComponent and GetComponentsInChildren on a small
 * tree. The comparisons run in two rounds over the same objects, so an answer remembered wrongly
 * in the first round shows up in the second.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/scene/ComponentCast.h"
#include "platform/scene/ComponentKinds.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace {

using sd::Component;
using sd::ComponentCast;

struct Listener {
  virtual ~Listener() = default;
  int heard = 0;
};
struct Plain : Component {};
struct Heard : Component, Listener {};  // Listener sits past Component: a non-zero offset
// Inherits Listener only through Heard, so a cast to either must succeed for a type that names
// neither Component nor Listener itself.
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
  // Both sides go through void* because comparing a Listener* with a Heard* would convert the
  // latter and apply the offset, hiding the difference. If the addresses were equal, a cast that
  // forgot the offset would still pass the loop above.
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
  // Other and MoreHeard both count, since every component matches the base type.
  EXPECT_EQ(obj.GetComponents<Component>().size(), 2u);
}

// The one-pass look-ups answer as GetComponent and GetComponentsInChildren(true)
// do: by base type (an offset base too), in tree order, inactive objects
// included, a component being removed passed over.
TEST(ComponentKinds, AnswerAsTheLookUpsOneTypeAtATime) {
  sd::Scene scene;
  sd::GameObject* root = scene.CreateObject("Root");
  root->AddComponent<Other>();
  sd::GameObject* a = scene.CreateObject("A", root);
  a->AddComponent<Plain>();
  a->AddComponent<MoreHeard>();
  sd::GameObject* b = scene.CreateObject("B", root);
  b->SetActive(false);
  b->AddComponent<Heard>();
  Heard* gone = b->AddComponent<Heard>();
  sd::GameObject* c = scene.CreateObject("C", a);
  c->AddComponent<Heard>();
  // No frame runs after this, so the look-ups below meet b while the removal is still pending.
  sd::Destroy(gone);

  using Kinds = sd::ComponentKinds<Listener, Heard, MoreHeard, Plain, Other>;
  for (int round = 0; round < 2; ++round) {  // the second answers from the tables
    SCOPED_TRACE(round);
    for (const sd::GameObject* o : {root, a, b, c}) {
      SCOPED_TRACE(o->name());
      // The mask describes this one object, so each Get below is handed the same object with it.
      const Kinds::Mask k = Kinds::Of(*o);
      EXPECT_EQ(Kinds::Get<Listener>(*o, k), o->GetComponent<Listener>());
      EXPECT_EQ(Kinds::Get<Heard>(*o, k), o->GetComponent<Heard>());
      EXPECT_EQ(Kinds::Get<MoreHeard>(*o, k), o->GetComponent<MoreHeard>());
      EXPECT_EQ(Kinds::Get<Plain>(*o, k), o->GetComponent<Plain>());
      EXPECT_EQ((k & Kinds::bit<Other>) != 0, o->GetComponent<Other>() != nullptr);
    }
    const sd::ComponentsInTree<Listener, Heard, Other, Plain> found(*root);
    EXPECT_EQ(found.Get<Listener>(), root->GetComponentsInChildren<Listener>(true));
    EXPECT_EQ(found.Get<Heard>(), root->GetComponentsInChildren<Heard>(true));
    EXPECT_EQ(found.Get<Other>(), root->GetComponentsInChildren<Other>(true));
    EXPECT_EQ(found.Get<Plain>(), root->GetComponentsInChildren<Plain>(true));
    ASSERT_EQ(found.Get<Heard>().size(), 3u) << "more, c's and b's live one";
    // The list runs a's MoreHeard, c's Heard, then b's remaining Heard, so index 1 is c's although
    // b was created before c.
    EXPECT_EQ(found.Get<Heard>()[1], c->GetComponent<Heard>()) << "tree order: a's subtree before b";
    EXPECT_EQ(std::count(found.Get<Heard>().begin(), found.Get<Heard>().end(), gone), 0);
  }
}

}  // namespace
