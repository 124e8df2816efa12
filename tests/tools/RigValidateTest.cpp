// `stackdash validate` on the rig and its level-side objects: each broken
// rule is named with the object's path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

namespace {

using Validated = sd::test::ExeResult;

// Validates one fixture file at a time and checks the exit status and the error text. A sound file
// gives status 0; a file with broken rules gives status 2 and an error text that names each
// offending object by its path. The tests look for fragments of that text, so the order of the
// messages is free and further messages would pass unnoticed.
Validated Validate(const std::string& file) {
  return sd::test::Validate(sd::test::Fixture("tools/fixtures/validate"), {file});
}

// The rows pair a fixture with the messages it must give. Several fixtures break more than one
// rule at once, so validation has to go on after the first fault it finds.
TEST(RigValidate, EachBrokenRuleOfTheRigIsNamed) {
  struct Row {
    const char* file;
    std::vector<const char*> says;  // empty: sound
  } rows[] = {
      {"lasers_ok.json", {}},
      {"field_ok.json", {}},
      {"lasers_bad.json",
       {"\"Lasers/L1\": LaserController colour 2 is outside 0..1",
        "\"Lasers/Bare\": a child of a LaserManager has no LaserController"}},
      {"net_bad.json",
       {"\"Hoop\": Net's top_dot is not a template with a Rigidbody",
        "\"Hoop\": Net's line is not a template with a LineRenderer and a NetLine"}},
      {"field_bad.json",
       {"\"Field/Gen\": EnemyGen has no startPosTop",
        "\"Field/Gen\": EnemyGen's enemySmall is not a template with an Enemy"}},
      {"zone_bad.json",
       {"\"Level/Zone\": PhysicsTrigger has no trigger collider",
        "\"Level/CarPlayer\": a laser zone (PhysicsTrigger) needs a collider on the runner's own object",
        "\"Level/Ball\": ObjClose is not tagged \"PickupObj\"", "\"Level/Ball\": ObjClose has no Rigidbody"}},
      {"rig_bad.json",
       {"\"Rig\": LasersController has no carPlayer", "\"Rig\": LasersController has no armHolder (the arm)",
        "\"Rig\": LasersController's armHolderPre is not a template with an ArmHolderController",
        "\"Rig\": LasersController's child 0 has no NetLine with a LineRenderer",
        "\"Rig\": LasersController's child 1 has no NetLine with a LineRenderer",
        "\"Rig/Arm\": NoodleTrigger has no carPlayer", "\"Rig/Arm\": NoodleTrigger has no trigger collider"}},
  };
  for (const Row& r : rows) {
    const Validated v = Validate(r.file);
    // A sound file has nothing to search for, so the status decides and the error text is printed
    // to explain a failure.
    if (r.says.empty()) {
      EXPECT_EQ(v.status, 0) << r.file << ": " << v.err;
      continue;
    }
    EXPECT_EQ(v.status, 2) << r.file;
    // rfind with position 0 matches at the very start or not at all, so this checks that the text
    // begins with the file name and the rig prefix.
    EXPECT_EQ(v.err.rfind(std::string(r.file) + ": /: rig: ", 0), 0u) << v.err;
    for (const char* s : r.says)
      EXPECT_NE(v.err.find(s), std::string::npos) << r.file << " should say " << s << "\n" << v.err;
  }
}

}  // namespace

namespace {

// The sound pen file is checked first, which shows that the messages below come from what is
// broken in the other file and not from pens in general. Colour number 5 is faulted because the
// lists it indexes have 2 and 0 entries.
TEST(PenValidate, EachBrokenRuleOfThePenAndTheShapePartsIsNamed) {
  const Validated ok = Validate("pen_ok.json");
  EXPECT_EQ(ok.status, 0) << ok.err;
  const Validated bad = Validate("pen_bad.json");
  EXPECT_EQ(bad.status, 2);
  for (const char* says :
       {"\"PenBad/Patch\": PatchController is not tagged \"Patch\"", "\"PenBad/Pen\": PenController has no carPlayer",
        "\"PenBad/Pen\": PenController's newLine is not a template with a TrailRenderer",
        "\"PenBad/Pen/Cont/P0\": Piece has no pieceTrigger with a trigger collider",
        "\"PenBad/Pen\": colour number 5 (\"PenBad/Pen/Cont/P0\") has no entry in lineColors and patchPsMats (2 and 0)",
        "\"PenBad/Capture\": ShapeTrigger's triggerCont must not sit under it",
        "\"PenBad/Capture\": ShapeTrigger needs a Rigidbody of its own",
        "\"PenBad/Grid/Row/Cell\": a grid cell needs a PercentCell, a BoxCollider and the tag \"GridCollider\"",
        "\"PenBad/Rock\": Boulder needs a dynamic Rigidbody to land",
        "\"PenBad/Rock\": a counting Boulder (isTriggerBoulder) has no trigger collider",
        "\"PenBad/TopPiece\": an object named \"TopPiece\" needs a trigger collider"})
    EXPECT_NE(bad.err.find(says), std::string::npos) << says << "\n" << bad.err;
}

}  // namespace
