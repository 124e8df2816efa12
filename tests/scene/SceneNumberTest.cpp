// Objects keep their scene as a number: each object of several live scenes
// names its own, a number freed with its scene serves the next one, and an
// object outside any scene names none.
#include <gtest/gtest.h>

#include <memory>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

using namespace sd;

namespace {

TEST(SceneNumberTest, ObjectsNameTheirOwnSceneAsScenesComeAndGo) {
  auto a = std::make_unique<Scene>();
  auto b = std::make_unique<Scene>();
  GameObject* inA = a->CreateObject("A");
  GameObject* childOfA = a->CreateObject("A1", inA);
  GameObject* inB = b->CreateObject("B");
  EXPECT_EQ(inA->scene(), a.get());
  EXPECT_EQ(childOfA->scene(), a.get());
  EXPECT_EQ(inB->scene(), b.get());

  a.reset();  // its number is free now
  auto c = std::make_unique<Scene>();
  auto d = std::make_unique<Scene>();
  GameObject* inC = c->CreateObject("C");
  GameObject* inD = d->CreateObject("D");
  EXPECT_EQ(inC->scene(), c.get());
  EXPECT_EQ(inD->scene(), d.get());
  EXPECT_EQ(inB->scene(), b.get());

  GameObject loose("Prototype");
  EXPECT_EQ(loose.scene(), nullptr);
}

}  // namespace
