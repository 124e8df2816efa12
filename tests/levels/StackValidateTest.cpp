// `stackdash validate` on the letter stack's pieces: each volume the runner
// reacts to needs its level object's component (and that component's fields)
// on its parent; road cells need the materials and letters their ids index;
// block carriers need a block template and a top block.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

struct Validated {
  // A process that did not exit normally also ends up as -1, so a crash matches neither expected
  // code, 0 or 2.
  int status = -1;
  std::string out, err;
};

// Runs the headless program through the shell, with its two output streams sent to files in a
// temporary folder. The content path is in single quotes but files is not, so the shell splits it
// at spaces into one argument per file.
Validated Validate(const fs::path& content, const std::string& files) {
  sd::test::TempFolder work;
  const std::string cmd = "'" + std::string(STACKDASH_HEADLESS_EXE) + "' --content '" + content.string() +
                          "' validate " + files + " >'" + (work / "out").string() + "' 2>'" +
                          (work / "err").string() + "'";
  // system() gives a wait status, not an exit code, and WEXITSTATUS means something only when
  // WIFEXITED holds. The return expression reads both output files while work is still in scope.
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, sd::test::ReadFile(work / "out"), sd::test::ReadFile(work / "err")};
}

TEST(StackValidate, ShippedPiecesValidate) {
  const Validated v = Validate(fs::path(STACKDASH_SOURCE_DIR) / "content",
                               "prefabs/roadcell.json prefabs/climb.json prefabs/gate.json prefabs/cap.json "
                               "prefabs/barrier_drop.json prefabs/barrier_clear.json prefabs/barrier_clearend.json "
                               "prefabs/barrier_death.json prefabs/pushblock.json prefabs/pushblock_idle.json "
                               "prefabs/runner.json levels/level0.json");
  EXPECT_EQ(v.status, 0) << v.err << v.out;
}

TEST(StackValidate, EachBrokenPieceIsReportedWithTheFileAndReason) {
  const fs::path content = sd::test::Fixture("levels/fixtures/stack");
  struct Row {
    const char* file;
    const char* says;  // "" for a sound file
  } rows[] = {
      {"sound.json", ""},
      {"gate_alone.json", "the \"MultiGate\" volume Pieces/Gate/V has no GateController on its parent"},
      {"gate_no_mat.json", "the gate Pieces/Gate needs plusMat, minusMat and evenMat"},
      {"climb_alone.json", "the \"ClimbTrigger\" volume Pieces/Climb/V has no HeightChangeController on its parent"},
      {"caps_alone.json", "the \"Caps\" volume Pieces/Cap/Caps has no CapsController on its parent"},
      {"barrier_no_top.json", "the barrier Pieces/B has no barrierTop"},
      {"swing_no_blades.json", "the swinging barrier Pieces/B (obstType 2) needs blades and posToGo"},
      {"enpiece_alone.json", "the \"EnPiece\" volume Pieces/Block/EnPiece has no PushEnController on its parent"},
      {"cell_short_mats.json", "the RoadCell Pieces/Cell: colorInds uses material 3 but cellMats has 2"},
      {"trig_alone.json", "the \"Trig2048Old\" volume Pieces/X/Trig2048Old has no RoadCell on its parent"},
      {"carrier_empty.json",
       "the block carrier Pieces/Carrier has no top block (activeCell); the block carrier Pieces/Carrier has no "
       "block template (roadCellPre)"},
  };
  for (const Row& r : rows) {
    const Validated v = Validate(content, r.file);
    // An empty reason marks the control row, which must exit with 0 and print exactly its ok line.
    // It shows that a file in this folder can pass, so the folder itself is not what fails the
    // others.
    if (*r.says == 0) {
      EXPECT_EQ(v.status, 0) << r.file << ": " << v.err;
      EXPECT_EQ(v.out, std::string(r.file) + ": ok\n");
    } else {
      EXPECT_EQ(v.status, 2) << r.file;
      // A search and not an equality, so other text on stderr does not matter. Where a row names
      // two faults, as carrier_empty.json does, they must appear together, joined by "; " in that
      // order.
      EXPECT_NE(v.err.find(std::string(r.file) + ": /: " + r.says), std::string::npos) << r.file << ":\n" << v.err;
    }
  }
}

}  // namespace
