// Bindings written in templates: trigger volumes, references to objects of
// the scene and asset arguments.

#include <gtest/gtest.h>

#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/services/Log.h"
#include "platform/ui/EventTrigger.h"
#include "support/TestWorld.h"

using namespace sd;

namespace {

// Writes down what its bound operations receive.
struct BindProbe : Component {
  // Kept in order of arrival. The tests compare the whole list, so a repeated, missing or swapped
  // call shows up.
  std::vector<std::string> calls;
  // A null object is written as "null", so a reference that came out empty shows in the list
  // instead of crashing the probe.
  void Touched(GameObject* other) { calls.push_back("Touched " + (other ? other->name() : std::string("null"))); }
  void Left(GameObject* other) { calls.push_back("Left " + (other ? other->name() : std::string("null"))); }
  void Plain() { calls.push_back("Plain"); }
  // The parameter types decide how a template's arguments are read: for ["Red", 3] the string is
  // looked up as a material and the 3 is passed as a number.
  void Setup(std::shared_ptr<Material> m, int n) {
    calls.push_back("Setup " + (m ? m->name : std::string("null")) + " " + std::to_string(n));
  }
  // The names listed here are the ones a template writes under "op".
  static void Describe(TypeBuilder<BindProbe>& t) { SD_OPS(t, Touched, Left, Plain, Setup); }
};

// Moves its object along +z at `speed` units per second.
struct ZMover : Component {
  float speed = 0;
  void Update() override {
    Vec3 p = transform().position();
    p.z += speed * Time::deltaTime();
    transform().SetPosition(p);
  }
  // Listed as a field so that kLanes can set it to 20 from the template.
  static void Describe(TypeBuilder<ZMover>& t) { SD_FIELDS(t, speed); }
};

// Holds references to objects of the scene.
struct SceneUser : Component {
  // In kUser this and `probe` are both written {"scene": "LevelManager"}. The field's type decides
  // whether the object itself or its BindProbe is stored.
  Ref<GameObject> manager;
  Ref<BindProbe> probe;
  std::vector<EventBinding> onFire;
  static void Describe(TypeBuilder<SceneUser>& t) { SD_FIELDS(t, manager, probe, onFire); }
};

// The registry outlives a single test, and this runs before each one. Finding BindProbe stands for
// all three types, because they are registered together; a type added to the list needs no check
// of its own.
void RegisterBindingTestTypes() {
  TypeRegistry& r = TypeRegistry::Get();
  if (!r.Find("BindProbe")) SD_REGISTER(r, BindProbe, ZMover, SceneUser);
}

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterBindingTestTypes(); }
  void Write(const std::string& rel, const std::string& text) { test::WriteFile(folder / rel, text); }
  // Loading the template `rel` from the folder stops with exactly `message`.
  void ExpectLoadFails(const std::string& rel, const std::string& message) {
    // A new database for each call, so a file rewritten under the same name is read without
    // anything held from an earlier round.
    AssetDatabase db(folder.path());
    try {
      // A load that succeeds is recorded as a failure without ending the test, so the remaining
      // cases of a caller's loop still run.
      db.LoadTemplate(rel);
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      // The whole text is compared, so the file name and the path inside it are part of what is
      // checked.
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // The fixture is built anew for each test, so no test sees files written by another.
  test::TempFolder folder;
};

// A lane-0 pickup and a lane-1 volume bound to probes; the runner (tagged
// "Player") and a ghost (tagged "Ghost") both run through lane 0.
constexpr const char* kLanes = R"({"name": "Level", "children": [
  {"name": "PickupLog", "id": "pickupLog", "components": [{"type": "BindProbe"}]},
  {"name": "LaneLog", "id": "laneLog", "components": [{"type": "BindProbe"}]},
  {"name": "Pickup", "position": [0, 0, 20], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
    {"type": "TriggerEvents", "otherTag": "Player",
     "onEnter": [{"target": "#pickupLog", "type": "BindProbe", "op": "Touched"}],
     "onExit": [{"target": "#pickupLog", "type": "BindProbe", "op": "Left"}]}]},
  {"name": "Lane1Gate", "position": [6, 0, 20], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
    {"type": "TriggerEvents", "otherName": "Runner",
     "onEnter": [{"target": "#laneLog", "op": "Touched"}]}]},
  {"name": "Runner", "tag": "Player", "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "ZMover", "speed": 20}]},
  {"name": "Ghost", "tag": "Ghost", "position": [0, 0, -1], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "ZMover", "speed": 20}]}]})";

// The two volumes are kept quiet by different things. The pickup filters by tag, and the ghost
// crosses it with the wrong one. The gate filters by the name "Runner", which the runner does
// have, but it spans x 5 to 7 while the runner spans -0.5 to 0.5, so only its position keeps it
// silent.
TEST_F(BindingTest, VolumeCallsItsBindingsOnlyForTheFilteredColliderInItsLane) {
  Write("level.json", kLanes);
  test::TestWorld w(folder.path());
  GameObject* level = Instantiate(*w.engine().assets().LoadTemplate("level.json"));
  auto* pickup = level->Find("PickupLog")->GetComponent<BindProbe>();
  auto* lane = level->Find("LaneLog")->GetComponent<BindProbe>();
  // 0.8 s at 20 units per second; the runner's front face is at 16.5, short of the volume's near
  // face at 19.
  w.Seconds(0.8);  // z 16: inside the pickup (z 19..21) not yet
  EXPECT_TRUE(pickup->calls.empty());
  // 1.3 s in all: the runner's back face is at 25.5, past the far face at 21, so both the enter
  // and the leave have happened.
  w.Seconds(0.5);  // z 26: through it
  EXPECT_EQ(pickup->calls, (std::vector<std::string>{"Touched Runner", "Left Runner"}));
  w.Seconds(1);
  EXPECT_EQ(pickup->calls.size(), 2u);  // the ghost went through too, with another tag
  EXPECT_TRUE(lane->calls.empty());     // nothing ever reached lane 1
}

TEST_F(BindingTest, VolumeHearsNoLeaveWhenTheOtherColliderIsDisabledInside) {
  Write("level.json", kLanes);
  test::TestWorld w(folder.path());
  GameObject* level = Instantiate(*w.engine().assets().LoadTemplate("level.json"));
  auto* pickup = level->Find("PickupLog")->GetComponent<BindProbe>();
  GameObject* runner = level->Find("Runner");
  // 0.97 * 20 = 19.4, so the runner covers z 18.9 to 19.9 and overlaps the volume. The ghost, one
  // unit behind, ends at 18.9 and is still outside.
  w.Seconds(0.97);  // z 19.4: inside
  // Stops the test here if the runner never entered, since the missing leave below would then
  // prove nothing.
  ASSERT_EQ(pickup->calls, std::vector<std::string>{"Touched Runner"});
  // Stopped first, so that the runner cannot leave by moving out and disabling the collider is the
  // only thing that ends the overlap.
  runner->GetComponent<ZMover>()->speed = 0;
  runner->GetComponent<Collider>()->SetEnabled(false);
  // Long enough for a leave to be reported. The ghost travels from z 18.4 to 28.4 meanwhile, right
  // through the volume, and its tag keeps it out of the list.
  w.Seconds(0.5);
  EXPECT_EQ(pickup->calls, std::vector<std::string>{"Touched Runner"});
}

}  // namespace

namespace {

TEST_F(BindingTest, AssetArgumentsAreWrittenByNameAndReachTheOperation) {
  Write("materials.json", R"({"Red": {"shader": "Standard", "color": [1, 0, 0, 1]}})");
  Write("b.json", R"({"name": "B", "components": [{"type": "BindProbe"}, {"type": "EventTrigger",
      "onPointerDown": [{"target": ".", "type": "BindProbe", "op": "Setup", "args": ["Red", 3]}]}]})");
  test::TestWorld w(folder.path());
  GameObject* b = Instantiate(*w.engine().assets().LoadTemplate("b.json"));
  const auto& bindings = b->GetComponent<EventTrigger>()->onPointerDown;
  // Runs the bindings directly, with no pointer event. The target "." finds the BindProbe on the
  // same object.
  InvokeAll(bindings);
  EXPECT_EQ(b->GetComponent<BindProbe>()->calls, std::vector<std::string>{"Setup Red 3"});
  // The operation receives the very material the fields share.
  const AssetValue* arg = bindings.at(0).args.at(0).as<AssetValue>();
  // The next line dereferences `arg`, so the test has to end here if the argument was not stored
  // as an asset.
  ASSERT_NE(arg, nullptr);
  // Comparing shared pointers compares addresses, so an equal copy of the material would fail.
  EXPECT_EQ(arg->asset, std::static_pointer_cast<void>(w.engine().assets().Get<Material>("Red")));

  // Set in code, too.
  const std::vector<Value> args = {Value(w.engine().assets().Get<Material>("Red")), Value(1)};
  // Emptied so that the last check sees only the call made directly, not the one from the binding.
  b->GetComponent<BindProbe>()->calls.clear();
  // Goes by the operation's name alone, without a binding or a template. The arguments already
  // hold the material, so no name is looked up.
  EXPECT_TRUE(CallOperation(*b->GetComponent<BindProbe>(), "Setup", args));
  EXPECT_EQ(b->GetComponent<BindProbe>()->calls, std::vector<std::string>{"Setup Red 1"});
}

// Only "Red" exists, so "Blue" has the right kind but no match, while 4 is of the wrong kind
// altogether. Both messages point at args/0 of components/1, the EventTrigger, where the argument
// is written, and not at the BindProbe that would receive it.
TEST_F(BindingTest, BadAssetArgumentsStopTheLoadAtTheirPlace) {
  Write("materials.json", R"({"Red": {"shader": "Standard"}})");
  const std::pair<const char*, const char*> cases[] = {
      {R"(["Blue", 3])", "t.json: /components/1/onPointerDown/0/args/0: unknown material \"Blue\""},
      {R"([4, 3])", "t.json: /components/1/onPointerDown/0/args/0: \"Setup\" takes a material name here, not int"},
  };
  test::TestWorld w(folder.path());
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    Write("t.json", std::string(R"({"components": [{"type": "BindProbe"}, {"type": "EventTrigger",
        "onPointerDown": [{"target": ".", "type": "BindProbe", "op": "Setup", "args": )") +
                        args + "}]}]}");
    ExpectLoadFails("t.json", message);
  }
}

}  // namespace

namespace {

// Covers the places a scene reference can stand: a field for an object, a field for a component, a
// binding's target and a binding's argument. "Popups/Pool" names a child through its parent.
constexpr const char* kUser = R"({"name": "Level", "components": [{"type": "SceneUser",
    "manager": {"scene": "LevelManager"}, "probe": {"scene": "LevelManager"},
    "onFire": [{"target": {"scene": "LevelManager"}, "type": "BindProbe", "op": "Plain"},
               {"target": {"scene": "LevelManager"}, "type": "BindProbe", "op": "Touched",
                "args": [{"ref": {"scene": "Popups/Pool"}}]}]}]})";

// References are filled in when a copy is made, not when the template is loaded. That is why one
// template can serve two copies that end up with different managers.
TEST_F(BindingTest, SceneReferencesResolveAfreshInEveryCopy) {
  Write("level.json", kUser);
  test::TestWorld w(folder.path());
  Scene& s = w.scene();
  // The inner call runs first and makes the parent, so Pool becomes a child of Popups as the path
  // "Popups/Pool" requires.
  GameObject* pool = s.CreateObject("Pool", s.CreateObject("Popups"));
  GameObject* lm = s.CreateObject("LevelManager");
  lm->AddComponent<BindProbe>();
  GameObject* proto = w.engine().assets().LoadTemplate("level.json");
  EXPECT_EQ(proto->GetComponent<SceneUser>()->manager.get(), nullptr);  // the template is in no scene

  GameObject* first = Instantiate(*proto);
  auto* user = first->GetComponent<SceneUser>();
  // Checked with no frame run since Instantiate, so the reference has to be resolved by the time
  // the copy is returned.
  EXPECT_EQ(user->manager.get(), lm);
  EXPECT_EQ(user->probe.get(), lm->GetComponent<BindProbe>());
  InvokeAll(user->onFire);
  // Both bindings ran in the order written, and the second received the object its own reference
  // names.
  EXPECT_EQ(lm->GetComponent<BindProbe>()->calls, (std::vector<std::string>{"Plain", "Touched Pool"}));
  EXPECT_EQ(pool->name(), "Pool");

  // A rebuild: the level and its manager go, a new manager comes, the level is made again.
  Destroy(first);
  Destroy(lm);
  GameObject* lm2 = s.CreateObject("LevelManager");  // made before the old one has gone
  lm2->AddComponent<BindProbe>();
  // The same template as before, copied while the old manager has been destroyed but has not yet
  // gone. Two objects named LevelManager can be around, and the copy has to take the new one.
  GameObject* second = Instantiate(*proto);
  // Lets the pending destruction finish, so the checks below show that the references hold once
  // the old manager is gone.
  w.Frames(1);
  auto* user2 = second->GetComponent<SceneUser>();
  EXPECT_EQ(user2->manager.get(), lm2);
  EXPECT_EQ(user2->probe.get(), lm2->GetComponent<BindProbe>());
  InvokeAll(user2->onFire);
  // The new manager's list starts empty, so it holds exactly the calls of the second copy.
  EXPECT_EQ(lm2->GetComponent<BindProbe>()->calls, (std::vector<std::string>{"Plain", "Touched Pool"}));
}

TEST_F(BindingTest, SceneReferencesResolveAgainstTheirOwnSceneFile) {
  Write("level.json",
        R"({"name": "Level", "components": [{"type": "SceneUser", "manager": {"scene": "LevelManager"}}]})");
  // The level comes before the manager it refers to, so resolving each object as soon as it is
  // made would find nothing.
  Write("scene.json", R"({"objects": [{"template": "level.json"}, {"name": "LevelManager"}]})");
  test::TestWorld w(folder.path());
  w.LoadScene("scene.json");
  GameObject* level = w.scene().Find("Level");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetComponent<SceneUser>()->manager.get(), w.scene().Find("LevelManager"));
}

// Each file fails for its own reason. In level.json `manager` resolves, but `probe` finds an
// object without the component it needs. In pool.json the parent Popups exists, but it has no
// child Pool.
TEST_F(BindingTest, MissingSceneTargetsStopTheCopyWithFileAndPath) {
  Write("level.json", kUser);
  Write("pool.json", R"({"name": "L", "components": [{"type": "SceneUser", "manager": {"scene": "Popups/Pool"}}]})");
  test::TestWorld w(folder.path());
  Scene& s = w.scene();
  s.CreateObject("LevelManager");  // without a BindProbe
  s.CreateObject("Popups");
  const std::pair<const char*, const char*> cases[] = {
      {"level.json",
       "level.json: /components/0/probe: scene reference \"LevelManager\": LevelManager has no component "
       "of the kind this field takes"},
      {"pool.json",
       "pool.json: /components/0/manager: scene reference \"Popups/Pool\": no object of that name in the scene"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    // Counted before the attempt, to be compared after the exception.
    const size_t roots = s.roots().size();
    try {
      Instantiate(*w.engine().assets().LoadTemplate(file));
      ADD_FAILURE() << "instantiated";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(s.roots().size(), roots);  // nothing half-made joined the scene
  }
}

// No scene is set up here, so these mistakes must be caught from the file alone. The last case
// shows why a binding to a scene object has to name its type: that is what lets the operation be
// checked before any LevelManager exists.
TEST_F(BindingTest, MalformedSceneReferencesStopTheLoad) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("manager": {"scene": ""})",
       "t.json: /components/0/manager/scene: a scene reference names an object: "
       "{\"scene\": \"Name\"} or {\"scene\": \"Name:Type\"}"},
      {R"("probe": {"scene": "LevelManager:Nope"})",
       "t.json: /components/0/probe/scene: unknown component type \"Nope\" in a scene reference"},
      {R"("onFire": [{"target": {"scene": "LevelManager"}, "op": "Plain"}])",
       "t.json: /components/0/onFire/0: a binding to a scene object names its \"type\""},
      {R"("onFire": [{"target": {"scene": "LevelManager"}, "type": "BindProbe", "op": "Nope"}])",
       "t.json: /components/0/onFire/0/op: LevelManager has no BindProbe with an operation \"Nope\""},
  };
  for (const auto& [field, message] : cases) {
    SCOPED_TRACE(field);
    // `field` is pasted in as raw JSON, key included, so each case must be a complete member of
    // the SceneUser component.
    Write("t.json", std::string(R"({"components": [{"type": "SceneUser", )") + field + "}]}");
    ExpectLoadFails("t.json", message);
  }
}

}  // namespace
