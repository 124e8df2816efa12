/*
 * Checks how a follower moves an object along a track path: constant speed on curves, stopping at
 * both ends, triggers, sideways and upward offsets, moved and swapped paths, and loading from
 * templates. Most tests build a path and a follower with the helpers below, advance a test world
 * by frames or seconds, and compare progress (0 to 1) and world position with values worked out by
 * hand. Triggers are observed through a probe component that records the calls made to it. The
 * last tests cover bad input, both in files, where it must be reported, and in code, where it must
 * do no harm.
 */
#include <gtest/gtest.h>

#include "platform/assets/Instantiate.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathSystem.h"
#include "platform/path/TrackPath.h"
#include "platform/path/TrackPlacement.h"
#include "platform/reflect/TypeRegistry.h"
#include "support/TestWorld.h"

using namespace sd;

namespace {

// What path triggers call in these tests.
struct PathProbe : Component {
  // Labels in the order the calls arrived, so a comparison with a list checks order and repeats as
  // well as presence.
  std::vector<std::string> hits;
  std::vector<std::string> who;
  void Hit(std::string label) { hits.push_back(label); }
  // A null follower is recorded as the text "null", so it shows up as a failed comparison instead
  // of a crash.
  void Who(GameObject* follower) { who.push_back(follower ? follower->name() : "null"); }
  // Makes the two methods callable by name, which is how a trigger's binding refers to them.
  static void Describe(TypeBuilder<PathProbe>& t) { SD_OPS(t, Hit, Who); }
};

// The static local registers the type on the first call only, although many worlds may be made in
// one process. The component is then added through the registry by its TypeInfo.
PathProbe* AddProbe(GameObject* o) {
  static const TypeInfo& type = SD_REGISTER_TYPE(TypeRegistry::Get(), PathProbe);  // once
  return static_cast<PathProbe*>(TypeRegistry::Get().AddComponent(*o, type));
}

// Writes the points field directly after the component has been added, so the path exists for a
// moment without points.
TrackPath* MakePath(Scene& s, std::vector<Vec3> points) {
  auto* p = s.CreateObject("Track")->AddComponent<TrackPath>();
  p->points = std::move(points);
  return p;
}

// The path is set before Restart, which puts the object on it at once, without waiting for a
// frame. A speed of 0 gives a follower that stays at the start.
PathFollower* MakeFollower(Scene& s, TrackPath* path, float speed, const char* name = "CarPlayer") {
  GameObject* o = s.CreateObject(name);
  auto* f = o->AddComponent<PathFollower>();
  f->SetPath(path);
  f->Restart(0);
  f->followSpeed = speed;
  f->follow = true;
  return f;
}

// Bends in x and y while z runs from 0 to 200, so its length must be more than 200.
const std::vector<Vec3> kCurve = {{0, 0, 0}, {10, 0, 40}, {-10, 5, 80}, {0, 0, 120}, {25, -3, 160}, {0, 0, 200}};

}  // namespace

// Sums the straight distances between successive frames and compares the result with the set
// speed. A follower that stepped evenly in the curve's parameter instead of its length would speed
// up and slow down here.
TEST(Paths, FollowerKeepsItsSpeedInWorldUnitsOnACurve) {
  test::TestWorld w;
  TrackPath* path = MakePath(w.scene(), kCurve);
  PathFollower* f = MakeFollower(w.scene(), path, 70);
  // One frame passes before measuring starts, which is why the progress check below counts 61
  // frames and the distance check 60.
  w.Frames(1);
  Vec3 last = f->transform().position();
  double travelled = 0;
  for (int i = 0; i < 60; ++i) {
    w.Frames(1);
    const Vec3 now = f->transform().position();
    travelled += glm::distance(last, now);
    last = now;
    // The object stays on the path.
    ASSERT_NEAR(glm::distance(now, path->EvaluatePosition(f->progress())), 0, 1e-3f);
  }
  // Two seconds: chords of 2.3 units underestimate the arc by far less than 1%.
  EXPECT_NEAR(travelled / 2.0, 70, 0.7);
  // At 30 frames per second this is 70 * 61 / 30, about 142.3 units, still short of the path's
  // end, so stopping there cannot affect the result.
  EXPECT_NEAR(f->progress() * path->length(), 70 * 61.0 / 30, 0.05);
  EXPECT_GT(path->length(), 200);
}

TEST(Paths, ProgressRunsFromZeroToOneAndStopsAtTheEnd) {
  test::TestWorld w;
  TrackPath* path = MakePath(w.scene(), kCurve);
  PathFollower* f = MakeFollower(w.scene(), path, 70);
  EXPECT_EQ(f->progress(), 0);
  EXPECT_NEAR(glm::distance(f->transform().position(), kCurve.front()), 0, 1e-4f);
  float previous = 0;
  bool rising = true;
  // 150 frames are 5 seconds, or 350 units at this speed, which is well past the end of the path.
  for (int i = 0; i < 150; ++i) {
    w.Frames(1);
    rising = rising && f->progress() >= previous;
    previous = f->progress();
  }
  EXPECT_TRUE(rising);
  // Exact equality: progress is held at 1 and does not merely come close to it.
  EXPECT_EQ(f->progress(), 1);
  EXPECT_TRUE(f->atEnd());
  EXPECT_NEAR(glm::distance(f->transform().position(), kCurve.back()), 0, 1e-3f);
  // Further frames at the end must neither wrap round to the start nor run beyond the last point.
  w.Frames(5);
  EXPECT_NEAR(glm::distance(f->transform().position(), kCurve.back()), 0, 1e-3f);
}

// The sign of the speed and the direction combine like two factors, so two reversals cancel. For
// example, a backward speed of 20 for one second on 100 units takes 0.5 to 0.3, and a backward 80
// would reach -0.3 but is held at 0.
TEST(Paths, RestartDirectionAndSpeedSign) {
  struct Case {
    const char* name;
    PathDirection direction;
    float speed;
    float start;
    float expected;  // progress after one second on a straight 100-unit path
  };
  const Case cases[] = {
      {"forward", PathDirection::Forward, 20, 0.5f, 0.7f},
      {"backward", PathDirection::Backward, 20, 0.5f, 0.3f},
      {"negative speed runs against the direction", PathDirection::Forward, -20, 0.5f, 0.3f},
      {"both reversed run forward", PathDirection::Backward, -20, 0.5f, 0.7f},
      {"zero speed holds still", PathDirection::Forward, 0, 0.5f, 0.5f},
      {"backward stops at the start", PathDirection::Backward, 80, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    TrackPath* path = MakePath(w.scene(), {{0, 0, 0}, {0, 0, 100}});
    PathFollower* f = MakeFollower(w.scene(), path, c.speed);
    f->direction = c.direction;
    // MakeFollower has already restarted at 0, so this second restart sets the real starting
    // point. The check after it runs before any frame, so the jump must be immediate.
    f->Restart(c.start);
    EXPECT_NEAR(f->transform().position().z, 100 * c.start, 1e-3f);
    w.Seconds(1);
    EXPECT_NEAR(f->progress(), c.expected, 1e-4f);
    EXPECT_NEAR(f->transform().position().z, 100 * c.expected, 1e-2f);
  }
}

// Runs one follower forward through the triggers, then back in another group, then restarts it.
// The hits list is never cleared, so each expected list contains the earlier calls too.
TEST(Paths, TriggersFireOncePerCrossingForTheirGroup) {
  test::TestWorld w;
  TrackPath* path = MakePath(w.scene(), {{0, 0, 0}, {0, 0, 100}});
  GameObject* target = w.scene().CreateObject("Level");
  PathProbe* probe = AddProbe(target);
  auto trigger = [&](float percent, int group, const char* label, PathTriggerDirection dir) {
    PathTrigger t;
    t.percent = percent;
    t.group = group;
    t.direction = dir;
    t.binding.target = target;
    t.binding.type = "PathProbe";
    t.binding.op = "Hit";
    t.binding.args = {Value(label)};
    path->triggers.push_back(t);
  };
  trigger(0.25f, 0, "a", PathTriggerDirection::Any);
  trigger(0.5f, 1, "b", PathTriggerDirection::Any);
  trigger(0.75f, 0, "c", PathTriggerDirection::Forward);
  trigger(1.0f, 0, "end", PathTriggerDirection::Any);
  // This binding has no arguments and its op takes a GameObject, so the name recorded shows which
  // follower was passed in.
  PathTrigger who;
  who.percent = 0.9f;
  who.binding.target = target;
  who.binding.op = "Who";
  path->triggers.push_back(who);

  PathFollower* f = MakeFollower(w.scene(), path, 50);
  MakeFollower(w.scene(), path, 0, "Parked");  // never crosses anything
  // 3 seconds at 50 cover 150 units, so the follower reaches the end of the 100-unit path after 2
  // and then rests there for a second. "end" must still be heard only once.
  w.Seconds(3);
  EXPECT_EQ(probe->hits, (std::vector<std::string>{"a", "c", "end"}));
  EXPECT_EQ(probe->who, std::vector<std::string>{"CarPlayer"});
  // Back again: the forward-only trigger stays quiet, and in group 1 only "b" is heard.
  f->direction = PathDirection::Backward;
  f->triggerGroup = 1;
  w.Seconds(3);
  EXPECT_EQ(probe->hits, (std::vector<std::string>{"a", "c", "end", "b"}));
  // A restart jumps without firing anything.
  f->triggerGroup = 0;
  // The jump from 0 to 0.8 passes "a" at 0.25 and "c" at 0.75. The frame after it moves backward
  // by about 0.017 to 0.783, which crosses no trigger, so a new hit could only come from the jump.
  f->Restart(0.8f);
  w.Frames(1);
  EXPECT_EQ(probe->hits.size(), 4u);
}

// The offset is measured across the path and not along the world's axes. On the 45 degree climb,
// one unit up is (0, h, -h) with h = 0.707, so the halfway point (0, 50, 50) becomes (0, 50 + h,
// 50 - h). On the path turned to +x, the right-hand side is -z.
TEST(Paths, OffsetMovesSidewaysAndUpInThePathFrame) {
  struct Case {
    const char* name;
    Vec3 end;
    Vec2 offset;
    Vec3 expectedAtHalf;
    float tilt;  // the x rotation read as 0..180
  };
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {"flat", {0, 0, 100}, {2, 3}, {2, 3, 50}, 0},
      {"climbing at 45 degrees", {0, 100, 100}, {0, 1}, {0, 50 + h, 50 - h}, 45},
      {"falling at 45 degrees", {0, -100, 100}, {1, 0}, {1, -50, 50}, 45},
      {"turned to +x", {100, 0, 0}, {2, 0}, {50, 0, -2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    TrackPath* path = MakePath(w.scene(), {{0, 0, 0}, c.end});
    PathFollower* f = MakeFollower(w.scene(), path, 0);
    f->gameObject().AddComponent<PathOffset>()->SetOffset(0, c.offset);
    // With a speed of 0 and no frame run, Restart alone has to apply the offset and the rotation.
    f->Restart(0.5f);
    EXPECT_NEAR(glm::distance(f->transform().position(), c.expectedAtHalf), 0, 1e-3f);
    float x = f->transform().eulerAngles().x;
    // Folds an angle such as 315 to 45, so climbing and falling give the same tilt; which way the
    // object leans is not checked here.
    if (x > 180) x = 360 - x;
    EXPECT_NEAR(std::abs(x), c.tilt, 1e-2f);
  }
}

TEST(Paths, OffsetWrittenInUpdateShowsInTheSameFrame) {
  test::TestWorld w;
  TrackPath* path = MakePath(w.scene(), {{0, 0, 0}, {0, 0, 100}});
  PathFollower* f = MakeFollower(w.scene(), path, 30);
  struct Steer : Component {
    float x = 0;
    // Writes to key 0 without adding one, so a PathOffset that has just been added must already
    // have a key.
    void Update() override { GetComponent<PathOffset>()->keys[0].offset.x = x; }
  };
  f->gameObject().AddComponent<PathOffset>();
  auto* steer = f->gameObject().AddComponent<Steer>();
  w.Frames(2);
  // Update copies 4 into the offset during the next frame, and the follower must place the object
  // after that. If it ran first, the object would be one frame late and still at 0.
  steer->x = 4;
  w.Frames(1);
  EXPECT_NEAR(f->transform().position().x, 4, 1e-4f);
  // Following off: the follower leaves the object alone.
  f->follow = false;
  steer->x = -4;
  w.Frames(1);
  EXPECT_NEAR(f->transform().position().x, 4, 1e-4f);
}

TEST(Paths, PathsFollowTheirObjectAndCanBeSwapped) {
  test::TestWorld w;
  TrackPath* main = MakePath(w.scene(), {{0, 0, 0}, {0, 0, 100}});
  TrackPath* bonus = MakePath(w.scene(), {{0, 0, 0}, {0, 0, 10}});
  bonus->transform().SetPosition({50, 0, 0});
  PathFollower* f = MakeFollower(w.scene(), main, 30);
  f->Restart(0.5f);
  // The path is moved after the follower was placed on it, so points must be turned into world
  // space each time and not kept from the restart.
  main->transform().SetPosition({0, 10, 0});
  w.Frames(1);
  EXPECT_NEAR(f->transform().position().y, 10, 1e-4f);
  // The new path has to be set before Restart, which places the object on whichever path is
  // current.
  f->SetPath(bonus);
  f->Restart(0);
  EXPECT_NEAR(glm::distance(f->transform().position(), Vec3(50, 0, 0)), 0, 1e-4f);
  // 30 units of travel on a 10-unit path: the end is reached after a third of a second and held.
  w.Seconds(1);
  EXPECT_EQ(f->progress(), 1);
  EXPECT_NEAR(f->transform().position().z, 10, 1e-3f);
}

// A path made in code gets its points after it is added: only one still
// without them when it starts is reported.
TEST(Paths, PathBuiltInCodeIsCheckedWhenItStarts) {
  test::TestWorld w;
  GameObject* track = w.scene().CreateObject("Track");
  auto* path = track->AddComponent<TrackPath>();
  path->SetPoints({{0, 0, 0}, {0, 0, 10}});
  GameObject* empty = w.scene().CreateObject("Empty");
  empty->AddComponent<TrackPath>();
  // Gives both components time to start, since the check happens then and not when they are added.
  w.Frames(2);
  EXPECT_FALSE(w.Logged("TrackPath Track needs at least two distinct points"));
  EXPECT_TRUE(w.Logged("TrackPath Empty needs at least two distinct points"));
}

// Loads one good level and then validates a series of bad files. A fault in a field is reported by
// its place in the JSON, while a part missing from a component is reported by the object's path in
// the level.
TEST(Paths, TemplatesPlaceObjectsAlongTheTrackAndAreChecked) {
  test::TempFolder dir;
  test::WriteFile(dir / "level.json", R"({
    "name": "Level",
    "children": [
      {"name": "Track", "id": "track", "components": [{"type": "TrackPath",
        "points": [[0, 0, 0], [0, 0, 40], [0, 0, 80]],
        "triggers": [{"percent": 0.5, "group": 0, "binding": {"target": "#probe", "type": "PathProbe", "op": "Hit", "args": ["half"]}}]}]},
      {"name": "Probe", "id": "probe", "components": [{"type": "PathProbe"}]},
      {"name": "Floor", "rotation": [0, 90, 0], "components": [{"type": "TrackPlacement", "path": "#track:TrackPath", "progress": 0.25, "lateral": -2, "height": 1}]},
      {"name": "Gate", "components": [{"type": "TrackPlacement", "path": "../Track:TrackPath", "distance": 60}]},
      {"name": "CarPlayer", "components": [{"type": "PathFollower", "path": "#track:TrackPath", "followSpeed": 40, "follow": true},
                                          {"type": "PathOffset", "keys": [{"offset": [1, 0]}]}]}
    ]})");
  const std::pair<const char*, const char*> bad[] = {
      {R"({"components": [{"type": "TrackPath", "points": [[0, 0, 0]]}]})",
       "bad.json: /components/0/points: a path needs at least two distinct points"},
      {R"({"components": [{"type": "TrackPath", "points": [[1, 1, 1], [1, 1, 1]]}]})",
       "bad.json: /components/0/points: a path needs at least two distinct points"},
      {R"({"components": [{"type": "TrackPath", "points": [[0, 0, 0], [0, 0, 1]], "triggers": [{"percent": 1.5}]}]})",
       "bad.json: /components/0/triggers: a trigger's percent must be between 0 and 1"},
      {R"({"components": [{"type": "TrackPlacement", "path": "#none"}]})",
       "bad.json: /components/0/path: dangling reference \"#none\": no object has the id \"none\""},
      {R"({"components": [{"type": "PathFollower", "direction": "Sideways"}]})",
       "bad.json: /components/0/direction: unknown value \"Sideways\"; expected one of Forward, Backward"},
      {R"({"name": "L", "children": [{"name": "Track", "components": [{"type": "TrackPath"}]}]})",
       "bad.json: L/Track: a TrackPath needs at least two distinct points"},
      {R"({"name": "L", "children": [{"name": "Floor", "components": [{"type": "TrackPlacement"}]}]})",
       "bad.json: L/Floor: a TrackPlacement needs a path"},
  };
  int n = 0;
  // The files are written before the world is made on this folder, and dir is declared first, so
  // it outlives the world that reads from it.
  for (const auto& [json, _] : bad) test::WriteFile(dir / ("bad" + std::to_string(n++) + ".json"), json);

  test::TestWorld w(dir.path());
  AddProbe(w.scene().CreateObject("register"));  // makes sure PathProbe is known to the loader
  GameObject* level = Instantiate(*w.engine().assets().LoadTemplate("level.json"));
  const Vec3 floor = level->Find("Floor")->transform().position();
  // A progress of 0.25 on 80 units is z = 20; the lateral -2 and height 1 give x and y.
  EXPECT_NEAR(glm::distance(floor, Vec3(-2, 1, 20)), 0, 1e-3f);
  EXPECT_NEAR(level->Find("Floor")->transform().eulerAngles().y, 90, 1e-3f);  // its own turn on the path's frame
  EXPECT_NEAR(glm::distance(level->Find("Gate")->transform().position(), Vec3(0, 0, 60)), 0, 1e-3f);
  // 1.1 seconds at 40 is 44 units, just past the trigger at half of the 80-unit path.
  w.Seconds(1.1);
  EXPECT_EQ(level->Find("Probe")->GetComponent<PathProbe>()->hits, std::vector<std::string>{"half"});
  EXPECT_NEAR(level->Find("CarPlayer")->transform().position().x, 1, 1e-4f);

  n = 0;
  for (const auto& [json, message] : bad) {
    const std::string file = "bad" + std::to_string(n++) + ".json";
    SCOPED_TRACE(json);
    try {
      w.engine().assets().Validate(file);
      ADD_FAILURE() << "no error";
    } catch (const LoadError& e) {
      std::string got = e.what();
      // "bad.json" is 8 characters long, and it is replaced by the numbered file name that was
      // really validated.
      const std::string want = std::string(message).replace(0, 8, file);
      EXPECT_EQ(got, want);
    }
  }
}

// Points set by code are not checked like a file's: a path with points far
// apart (or gone non-finite) still builds and samples without overflowing.
TEST(Paths, FarApartOrNonFinitePointsBuildABoundedPath) {
  test::TestWorld w;
  const float inf = std::numeric_limits<float>::infinity();
  // The first two cases are finite, but their squares are not: 1e20 squared is 1e40, beyond the
  // largest float of about 3.4e38.
  const std::vector<std::vector<Vec3>> cases = {
      {{0, 0, 0}, {0, 0, 3e38f}},
      {{0, 0, 0}, {0, 0, 1e20f}, {5, 0, -1e20f}},
      {{0, 0, 0}, {0, 0, inf}},
      {{0, 0, 0}, {std::nanf(""), 0, 1}},
  };
  for (const auto& pts : cases) {
    // The results are thrown away, as no value is expected. The test is that building the path and
    // sampling it, even at a NaN distance, returns.
    TrackPath* p = MakePath(w.scene(), pts);
    (void)p->length();
    (void)p->EvaluateAtDistance(std::nanf(""));
    (void)p->Evaluate(0.5f);
  }
  // The checked build (scripts/sanitize.sh) stops at an overflowing conversion.
}
