#include <gtest/gtest.h>

#include "platform/headless/InputScript.h"
#include "platform/scene/Scene.h"
#include "platform/sdl/PointerFeed.h"
#include "support/TestWorld.h"

namespace sd {
namespace {

using A = PointerAction;

std::string Describe(const std::vector<PointerSample>& s) {
  std::string out;
  for (const PointerSample& p : s) {
    out += p.action == A::Down ? "D" : p.action == A::Up ? "U" : "M";
    out += "(" + std::to_string(int(p.position.x)) + "," + std::to_string(int(p.position.y)) + ") ";
  }
  return out;
}

TEST(PointerFeed, MergesMovesAndDropsPressesThatDoNotPair) {
  PointerFeed f;
  f.Move({10, 10});
  f.Move({20, 20});  // hover: merged with the move before
  f.Down({20, 20});
  f.Down({30, 30});  // a second finger or button: dropped
  f.Move({40, 40});
  f.Move({50, 50});
  f.Move({50, 50});  // no change: nothing
  f.Up({60, 60});    // released elsewhere: the moves end there, then the release
  f.Up({70, 70});    // nothing held: dropped
  EXPECT_EQ(Describe(f.Take()), "M(20,20) D(20,20) M(60,60) U(60,60) ");
  EXPECT_TRUE(f.Take().empty());
  EXPECT_FALSE(f.held());
}

TEST(PointerFeed, LosingTheWindowReleasesAHeldPress) {
  PointerFeed f;
  f.Down({100, 200});
  f.Move({150, 250});
  f.Cancel();
  f.Cancel();  // nothing held any more
  EXPECT_EQ(Describe(f.Take()), "D(100,200) M(150,250) U(150,250) ");
}

// What the window gave the game frame by frame must be what a replay of the
// recording gives it: same samples, same frames, same order.
TEST(InputRecorder, ARecordingReplaysIntoTheSameFrames) {
  const std::vector<std::vector<PointerSample>> frames = {
      {},
      {{A::Move, {540, 300}}, {A::Down, {540, 300}}},
      {},
      {{A::Move, {601, 333}}},
      {{A::Move, {777, 1919}}, {A::Up, {777, 1919}}, {A::Down, {0, 0}}},
      {},
      {},
      {{A::Up, {1080, 0}}},
  };
  test::TempFolder dir;
  InputRecorder rec(dir / "rec.json");
  const double frameTime = 1.0 / 30.0;
  for (size_t i = 0; i < frames.size(); ++i)
    for (const PointerSample& s : frames[i]) rec.Record(double(i + 40) * frameTime, s);
  std::string why;
  ASSERT_TRUE(rec.Save(&why)) << why;

  ScriptPlayer player(InputScript::Load(dir / "rec.json"));
  Scene scene;  // taps need one; a recording has none
  for (size_t i = 0; i < frames.size() + 40; ++i) {
    Input input;
    player.QueueDue(double(i) * frameTime, scene, input);
    input.OnInput(float(frameTime));
    const std::vector<PointerSample> want = i >= 40 ? frames[i - 40] : std::vector<PointerSample>{};
    EXPECT_EQ(Describe(input.frameSamples()), Describe(want)) << "frame " << i;
  }
  EXPECT_TRUE(player.finished());
}

TEST(InputRecorder, ReportsAnUnwritableFile) {
  test::TempFolder dir;
  InputRecorder rec(dir / "missing-folder" / "rec.json");
  rec.Record(0, {A::Down, {1, 2}});
  std::string why;
  EXPECT_FALSE(rec.Save(&why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace sd
