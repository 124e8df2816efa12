// `stackdash validate` on the small level objects: each broken rule is named
// with the object's path, and the shipped objects level is sound.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestWorld.h"

namespace {

// Runs the headless program's validate command as a child process and checks its exit status and
// error text. One fixture gathers many faults in a single file, so one run has to report them
// together, each with the path of its object. A second run on the shipped objects level must end
// with status 0, which guards against rules that are too strict.
struct Validated {
  int status = -1;
  std::string err;
};

// The shell sends both output streams to files in a temporary folder, which lives until the
// function returns. The paths are quoted, so spaces in them do no harm; the file name is not
// quoted.
Validated Validate(const std::filesystem::path& content, const std::string& file) {
  sd::test::TempFolder work;
  const std::string cmd = "'" + std::string(STACKDASH_HEADLESS_EXE) + "' --content '" + content.string() +
                          "' validate " + file + " >'" + (work / "out").string() + "' 2>'" + (work / "err").string() +
                          "'";
  const int raw = std::system(cmd.c_str());
  // system() gives a wait status, not an exit code, so it is decoded here. A run that did not exit
  // normally becomes -1, which matches neither 0 nor 2.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, sd::test::ReadFile(work / "err")};
}

TEST(SmallObjectsValidate, EachBrokenRuleIsNamedAndTheShippedLevelIsSound) {
  const Validated bad = Validate(sd::test::Fixture("level_objects/fixtures/validate"), "objects_bad.json");
  EXPECT_EQ(bad.status, 2);
  // Each text is searched for on its own, so the order of the messages does not matter and further
  // messages do not fail the test.
  for (const char* says : {
           "the Section Bad/Rolls has no roll template (rollPre)",
           "the RandomPos Bad/Wander has no targetBody",
           "the Scizzor Bad/Lift needs lastScizzor and top",
           "the StretchTest Bad/Stretch needs two children (its points)",
           "the FixedDeltaTime Bad/Rate: fixedDeltaTimeValue must be more than 0",
           "the TrolleyBlock Bad/Trolley has no renderer",
           "the TestLine Bad/Tether has no line template",
           "the TestLine Bad/Tether2: its line template has no NetLine",
           "the WaveNode Bad/Wave needs spot0 and spot1",
           "the WaveNode Bad/Wave needs a Rigidbody (kinematic) for its spots to meet an end zone",
           "the \"Wave\" spot Bad/Wave/Spot has no collider",
           "the \"Wave\" spot Bad/Wave/Stray has no SpotController",
           "the EndTrigger Bad/End has no trigger collider",
           "the wave spot Bad/Untagged is not tagged \"Wave\": no end zone meets it",
       })
    EXPECT_NE(bad.err.find(says), std::string::npos) << "should say " << says << "\n" << bad.err;

  const Validated shipped = Validate(std::filesystem::path(STACKDASH_SOURCE_DIR) / "content", "levels/objects0.json");
  EXPECT_EQ(shipped.status, 0) << shipped.err;
}

}  // namespace
