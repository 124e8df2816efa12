#include <gtest/gtest.h>

#include <algorithm>

#include "CoreTestTypes.h"
#include "platform/scene/ObjectAccess.h"
#include "platform/scene/Singleton.h"

using namespace sd;
using namespace coretest;

namespace {

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCoreTestTypes();
    Events().clear();
  }
  Engine engine{EngineOptions{}};
  Scene& scene = engine.scene();

  TestProbe* Probe(GameObject* o, const std::string& label) {
    auto* p = o->AddComponent<TestProbe>();
    p->label = label;
    return p;
  }
  static size_t IndexOf(const std::string& e) {
    auto it = std::find(Events().begin(), Events().end(), e);
    return static_cast<size_t>(it - Events().begin());
  }
};

TEST_F(LifecycleTest, AwakesBeforeStartsBeforeUpdatesInTreeOrder) {
  // Two trees created in one go, as a scene load does: every Awake, then every
  // OnEnable, parents before children; Starts at the next frame before any Update.
  std::vector<std::unique_ptr<GameObject>> roots;
  auto a = std::make_unique<GameObject>("A");
  a->AddComponent<TestProbe>()->label = "A";
  auto a1 = std::make_unique<GameObject>("A1");
  a1->AddComponent<TestProbe>()->label = "A1";
  ObjectAccess::AppendChild(*a, std::move(a1));
  roots.push_back(std::move(a));
  auto b = std::make_unique<GameObject>("B");
  b->AddComponent<TestProbe>()->label = "B";
  roots.push_back(std::move(b));
  std::vector<GameObject*> made = scene.Adopt(std::move(roots), nullptr);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"Awake A", "Awake A1", "Awake B", "OnEnable A", "OnEnable A1", "OnEnable B"}));

  Events().clear();
  // Added at run time: Awake and OnEnable at once (before the label is even set).
  TestProbe* late = scene.CreateObject("child", made[0])->AddComponent<TestProbe>();
  EXPECT_EQ(Events(), (std::vector<std::string>{"Awake ", "OnEnable "}));
  late->label = "child";

  engine.Frame();
  EXPECT_LT(IndexOf("Start A"), IndexOf("Update A"));
  EXPECT_LT(IndexOf("Start B"), IndexOf("Update A"));
  EXPECT_LT(IndexOf("Start child"), IndexOf("Update A"));
}

TEST_F(LifecycleTest, InactiveObjectsAwakeWhenFirstActivated) {
  GameObject* o = scene.CreateObject("o");
  o->SetActive(false);
  Probe(o, "p");
  EXPECT_TRUE(Events().empty());
  engine.Frame();
  EXPECT_TRUE(Events().empty());
  o->SetActive(true);
  EXPECT_EQ(Events(), (std::vector<std::string>{"Awake p", "OnEnable p"}));
  engine.Frame();
  EXPECT_EQ(Events().back(), "Update p");
  o->SetActive(false);
  EXPECT_EQ(Events().back(), "OnDisable p");
  Events().clear();
  engine.Frame();
  EXPECT_TRUE(Events().empty());
}

TEST_F(LifecycleTest, DisabledComponentWaitsForItsStart) {
  GameObject* o = scene.CreateObject("o");
  TestProbe* p = Probe(o, "p");
  p->SetEnabled(false);
  engine.Frame();
  EXPECT_EQ(IndexOf("Start p"), Events().size());
  p->SetEnabled(true);
  engine.Frame();
  EXPECT_LT(IndexOf("Start p"), IndexOf("Update p"));
}

TEST_F(LifecycleTest, RemovalIsDeferredThenRefsTurnNull) {
  GameObject* o = scene.CreateObject("o");
  GameObject* kid = scene.CreateObject("kid", o);
  TestProbe* p = Probe(kid, "kid");
  Ref<GameObject> ro(o), rk(kid);
  Ref<TestProbe> rp(p);
  engine.Frame();
  Destroy(o);
  EXPECT_TRUE(ro);  // still there until the frame ends
  EXPECT_FALSE(kid->activeInHierarchy());
  EXPECT_EQ(scene.Find("kid"), nullptr);
  EXPECT_EQ(Events().back(), "OnDisable kid");
  Events().clear();
  engine.Frame();
  EXPECT_EQ(Events(), std::vector<std::string>{"OnDestroy kid"});  // no Update after removal
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rk);
  EXPECT_FALSE(rp);
  EXPECT_THROW(rp->label, NullReferenceError);

  // The freed slots go to new objects: the old handles stay null, the new
  // ones name the newcomers, again and again as slots are reused.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    GameObject* fresh = scene.CreateObject("fresh");
    TestProbe* fp = Probe(fresh, "fresh");
    Ref<GameObject> rf(fresh);
    Ref<TestProbe> rfp(fp);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rk);
    EXPECT_FALSE(rp);
    EXPECT_EQ(rf.get(), fresh);
    EXPECT_EQ(rfp.get(), fp);
    EXPECT_EQ(Object::Resolve(Handle{fresh->handle().index, fresh->handle().gen + 1}), nullptr);
    Destroy(fresh);
    engine.Frame();
    EXPECT_FALSE(rf);
    EXPECT_FALSE(rfp);
    ro = rf;
  }
  EXPECT_EQ(Object::Resolve(Handle{1u << 30, 1}), nullptr) << "a handle past the table names nothing";
}

TEST_F(LifecycleTest, FindsByIndexPathNameAndTag) {
  GameObject* a = scene.CreateObject("A");
  GameObject* b = scene.CreateObject("B", a);
  GameObject* c = scene.CreateObject("C", b);
  GameObject* c2 = scene.CreateObject("C", a);
  c2->SetTag("Target");
  EXPECT_EQ(a->GetChild(0), b);
  EXPECT_EQ(a->GetChild(1), c2);
  EXPECT_EQ(a->GetChild(2), nullptr);
  EXPECT_EQ(a->Find("B/C"), c);
  EXPECT_EQ(c->Find("../.."), a);
  EXPECT_EQ(scene.Find("C"), c);  // tree order
  EXPECT_EQ(scene.Find("A/B/C"), c);
  EXPECT_EQ(scene.FindWithTag("Target"), c2);
  b->SetActive(false);
  EXPECT_EQ(scene.Find("C"), c2);  // inactive objects are not found by name
  EXPECT_EQ(a->Find("B/C"), c);    // but children are, by path
}

TEST_F(LifecycleTest, SecondSingletonRemovesItsOwnObject) {
  struct Single : Component {
    static Ref<Single>& instance() {
      static Ref<Single> r;
      return r;
    }
    void Awake() override { ClaimSingleton(instance(), *this); }
  };
  Single::instance() = nullptr;
  GameObject* first = scene.CreateObject("first");
  first->AddComponent<Single>();
  GameObject* second = scene.CreateObject("second");
  second->AddComponent<Single>();
  EXPECT_FALSE(first->isPendingDestroy());
  EXPECT_TRUE(second->isPendingDestroy());
  EXPECT_EQ(Single::instance().get(), first->GetComponent<Single>());
  Single::instance() = nullptr;
}

TEST_F(LifecycleTest, SetParentKeepsWorldOrLocalPose) {
  GameObject* p = scene.CreateObject("p");
  p->transform().SetPosition({10, 0, 0});
  p->transform().SetLocalEulerAngles({0, 90, 0});
  GameObject* a = scene.CreateObject("a");
  a->transform().SetPosition({10, 0, 5});
  a->SetParent(p, true);
  EXPECT_NEAR(glm::length(a->transform().position() - Vec3(10, 0, 5)), 0, 1e-4);
  EXPECT_NEAR(glm::length(a->transform().localPosition() - Vec3(-5, 0, 0)), 0, 1e-4);
  GameObject* b = scene.CreateObject("b");
  b->transform().SetLocalPosition({0, 0, 1});
  b->SetParent(p, false);
  // Local kept: 1 forward of a parent turned 90 degrees about y is +x.
  EXPECT_NEAR(glm::length(b->transform().position() - Vec3(11, 0, 0)), 0, 1e-4);
}

TEST_F(LifecycleTest, EulerConventionZThenXThenY) {
  GameObject* o = scene.CreateObject("o");
  o->transform().SetEulerAngles({30, 40, 50});
  const Vec3 e = o->transform().eulerAngles();
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(e.y, 40, 1e-3);
  EXPECT_NEAR(e.z, 50, 1e-3);
  o->transform().SetEulerAngles({-10, 0, 0});
  EXPECT_NEAR(o->transform().eulerAngles().x, 350, 1e-3);  // readings are 0..360
  o->transform().SetEulerAngles({0, 90, 0});
  EXPECT_NEAR(glm::length(o->transform().forward() - Vec3(1, 0, 0)), 0, 1e-5);  // left-handed: yaw right
  o->transform().SetEulerAngles({90, 0, 0});
  EXPECT_NEAR(glm::length(o->transform().forward() - Vec3(0, -1, 0)), 0, 1e-5);  // pitch down
}

TEST_F(LifecycleTest, FaultyHookIsReportedAndTheFrameGoesOn) {
  struct Faulty : Component {
    Ref<GameObject> missing;
    int after = 0;
    void Update() override {
      missing->SetActive(true);  // throws: the reference is empty
      ++after;
    }
  };
  std::vector<std::string> errors;
  SetLogSink([&](LogLevel l, const std::string& line) {
    if (l == LogLevel::Error) errors.push_back(line);
  });
  GameObject* o = scene.CreateObject("faulty");
  o->AddComponent<Faulty>();
  Probe(scene.CreateObject("next"), "next");
  engine.Frame();
  SetLogSink(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("faulty"), std::string::npos);
  EXPECT_EQ(Events().back(), "Update next");
}

}  // namespace

namespace {
// Components of very different sizes and alignments, each filling its own
// bytes with a pattern that shows whether anything else wrote over them.
template <size_t N, size_t Align = alignof(std::max_align_t)>
struct alignas(Align) Filler : Component {
  unsigned char bytes[N];
  unsigned char seed = 0;
  void Fill(unsigned char s) {
    seed = s;
    for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<unsigned char>(s + i);
  }
  bool Intact() const {
    for (size_t i = 0; i < N; ++i)
      if (bytes[i] != static_cast<unsigned char>(seed + i)) return false;
    return reinterpret_cast<uintptr_t>(this) % Align == 0;
  }
};
}  // namespace

// Objects and components come from pools by size; objects of every size made
// and removed in waves must keep their own bytes and their alignment.
TEST_F(LifecycleTest, ObjectsOfEverySizeKeepTheirOwnMemoryThroughWavesOfRemoval) {
  using Small = Filler<40>;
  using Middle = Filler<56>;                           // a step of the pools above Small
  using Edge = Filler<1024 - sizeof(Component) - 16>;  // about the largest pooled size
  using Large = Filler<5000>;                          // past the pools
  using Aligned = Filler<40, 64>;
  std::vector<GameObject*> live;
  unsigned char seed = 1;
  auto check = [&] {
    for (GameObject* o : live) {
      ASSERT_TRUE(o->GetComponent<Small>()->Intact());
      ASSERT_TRUE(o->GetComponent<Middle>()->Intact());
      ASSERT_TRUE(o->GetComponent<Edge>()->Intact());
      ASSERT_TRUE(o->GetComponent<Large>()->Intact());
      ASSERT_TRUE(o->GetComponent<Aligned>()->Intact());
    }
  };
  for (int wave = 0; wave < 4; ++wave) {
    for (int i = 0; i < 300; ++i) {
      GameObject* o = scene.CreateObject("Filled", i % 3 && !live.empty() ? live.back() : nullptr);
      o->AddComponent<Small>()->Fill(seed++);
      o->AddComponent<Middle>()->Fill(seed++);
      o->AddComponent<Edge>()->Fill(seed++);
      o->AddComponent<Large>()->Fill(seed++);
      o->AddComponent<Aligned>()->Fill(seed++);
      live.push_back(o);
    }
    check();
    // Every other root goes, with what hangs below it.
    std::vector<GameObject*> roots;
    for (GameObject* o : live)
      if (!o->parent()) roots.push_back(o);
    for (size_t i = 0; i < roots.size(); i += 2) Destroy(roots[i]);
    engine.Frame();
    live.clear();
    std::vector<const GameObject*> stack;
    for (const auto& r : scene.roots()) stack.push_back(r.get());
    while (!stack.empty()) {
      const GameObject* o = stack.back();
      stack.pop_back();
      if (o->name() == "Filled") live.push_back(const_cast<GameObject*>(o));
      for (int i = 0; i < o->childCount(); ++i) stack.push_back(o->GetChild(i));
    }
    check();
  }
  EXPECT_GT(live.size(), 200u);
}

TEST_F(LifecycleTest, RemovalDisablesOnceWhetherTheSubtreeWasShownOrHidden) {
  // Hidden first (the level copy a rebuild hides, then removes), hidden
  // under a hidden parent, or removed while shown: each component hears
  // OnDisable exactly once and OnDestroy exactly once.
  enum How { kShown, kHiddenFirst, kUnderAHiddenParent };
  for (How how : {kShown, kHiddenFirst, kUnderAHiddenParent}) {
    SCOPED_TRACE(how);
    Events().clear();
    GameObject* root = scene.CreateObject("root");
    GameObject* kid = scene.CreateObject("kid", root);
    Probe(root, "root");
    Probe(kid, "kid");
    engine.Frame();
    if (how == kHiddenFirst) root->SetActive(false);
    if (how == kUnderAHiddenParent) {
      kid->SetActive(false);
      root->SetActive(false);
    }
    Destroy(root);
    engine.Frame();
    for (const char* label : {"root", "kid"}) {
      EXPECT_EQ(std::count(Events().begin(), Events().end(), std::string("OnDisable ") + label), 1) << label;
      EXPECT_EQ(std::count(Events().begin(), Events().end(), std::string("OnDestroy ") + label), 1) << label;
    }
    EXPECT_LT(IndexOf("OnDisable kid"), IndexOf("OnDestroy root"));
  }
}
