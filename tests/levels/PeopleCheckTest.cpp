// `stackdash validate` on the people and crowd-finish pieces: the shipped
// prefabs and levels pass; each broken rule is named with its object.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Runs the validate command on the pieces for people and the crowd finish, and checks its status
// and messages. The shipped prefabs are chosen by a wildcard, which the shell expands inside the
// content folder, and they must pass without any error text. One fixture then breaks many rules at
// once, and each message has to name the object at fault. A correct slab in the same fixture must
// not be mentioned.
struct Validated {
  int status = -1;
  std::string out, err;
};

Validated Validate(const fs::path& content, const std::string& files) {
  sd::test::TempFolder work;
  const std::string cmd = "cd '" + content.string() + "' && '" + std::string(STACKDASH_HEADLESS_EXE) + "' --content '" +
                          content.string() + "' validate " + files + " >'" + (work / "out").string() + "' 2>'" +
                          (work / "err").string() + "'";
  const int raw = std::system(cmd.c_str());
  // The output files are read before the temporary folder goes away. A child that did not exit
  // normally gives -1.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, sd::test::ReadFile(work / "out"), sd::test::ReadFile(work / "err")};
}

TEST(PeopleCheck, ShippedPiecesValidate) {
  const Validated v =
      Validate(fs::path(STACKDASH_SOURCE_DIR) / "content", "prefabs/*.json levels/level1.json scene.json");
  EXPECT_EQ(v.status, 0) << v.err;
  EXPECT_EQ(v.err, "");
  // Checks a few known names, because a pattern that matched too little could otherwise go
  // unnoticed.
  for (const char* f : {"prefabs/beachball.json: ok", "prefabs/runner.json: ok", "prefabs/scorepads.json: ok",
                        "levels/level1.json: ok"})
    EXPECT_NE(v.out.find(f), std::string::npos) << f << "\n" << v.out;
}

TEST(PeopleCheck, EachBrokenRuleIsNamedWithItsObject) {
  const Validated v = Validate(sd::test::Fixture("levels/fixtures/people"), "broken.json");
  EXPECT_EQ(v.status, 2);
  // The texts are looked up one by one, so they may come in any order. On a failure the missing
  // text is printed along with the full error output.
  for (const char* says : {
           "Broken/Loose: a SpreadCont sits directly under the runner (CarPlayer)",
           "Broken/Loose: SpreadCont.spreadPlayerPrefab is tagged \"PickupPerson\"",
           "Broken/NoParts: a MoveablePlayer needs its body (rb) and capsule (capsCol)",
           "Broken/Tagged: tagged \"PickupPerson\" without a MoveablePlayer",
           "Broken/Ball: a BeachBallController needs its ball (beachBallObj)",
           "Broken/Ball: a beach ball needs a (kinematic) Rigidbody",
           "Broken/Slab: tagged \"CrowdJump\" but its parent has no BeachBallController",
           "Broken/Feeler: a BBTrigger's parent has no BeachBallController",
           "Broken/OnCrowd: tagged \"OnCrowdTrigger\" but its parent has no CrowdAnimationPlayer",
           "Broken/Remover: a crowd remover or crowd switch needs a trigger volume and a body",
           "Broken/SeaTrigger: \"SeaTrigger\" has no trigger volume",
           "Broken/Fold: a people volume (PickupCatcher, FoldTrigger, FrontTrigger) needs its runner (carPlayer)",
           "Broken/Pads: ScorePadsGen.scorePool has 2 scores, not 20",
           "Broken/Pads: ScorePadsGen has no startObj",
           "pad template BadPad: its floors, scores and texts have different numbers of children",
       })
    EXPECT_NE(v.err.find(says), std::string::npos) << says << "\n" << v.err;
  // The ball's own slab has its controller on its parent.
  EXPECT_EQ(v.err.find("Broken/Ball/Slab"), std::string::npos) << v.err;
}

}  // namespace
