// `stackdash validate` on the puzzle grid's pieces and the small objects: a
// generator needs a RoadCell template tagged "EndCell", side triggers their
// cell, collider and a known side, a puzzle root its generator and a real
// enclosure, wave spots their node and tag, the small objects their
// references.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

struct Validated {
  int status = -1;
  std::string out, err;
};

Validated Validate(const fs::path& content, const std::string& files) {
  sd::test::TempFolder work;
  const std::string cmd = "'" + std::string(STACKDASH_HEADLESS_EXE) + "' --content '" + content.string() +
                          "' validate " + files + " >'" + (work / "out").string() + "' 2>'" + (work / "err").string() +
                          "'";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, sd::test::ReadFile(work / "out"), sd::test::ReadFile(work / "err")};
}

TEST(PuzzleValidate, ShippedLevelsAndPiecesValidate) {
  const Validated v =
      Validate(fs::path(STACKDASH_SOURCE_DIR) / "content",
               "prefabs/puzzlecell.json prefabs/roll.json prefabs/testline.json levels/puzzle0.json levels/race0.json "
               "levels/objects0.json");
  EXPECT_EQ(v.status, 0) << v.err << v.out;
}

TEST(PuzzleValidate, EachBrokenPieceIsReportedWithTheFileAndReason) {
  const fs::path content = sd::test::Fixture("levels/fixtures/puzzle");
  const struct {
    const char* file;
    const char* says;
  } rows[] = {
      {"grid_no_cell.json",
       "the grid Pieces/Grid has no cell template (cellPre); the grid Pieces/Grid: blockSize 30 is not 0..24"},
      {"grid_untagged.json", "the grid Pieces/Grid: its cell template is not tagged \"EndCell\""},
      {"side_bad.json",
       "the side trigger Pieces/S has no cell (thisRc); the side trigger Pieces/S has no collider (bc); the side "
       "trigger Pieces/S: side \"w\" is not x, x1, z, z1, y or y1"},
      {"puzzle_no_grid.json",
       "the puzzle Pieces/P has no BlockGen on child 0 of its child 0; the puzzle Pieces/P: encloseNum 2 is not one of "
       "its 1 enclosures"},
  };
  for (const auto& r : rows) {
    const Validated v = Validate(content, r.file);
    EXPECT_EQ(v.status, 2) << r.file;
    EXPECT_NE(v.err.find(std::string(r.file) + ": /: " + r.says), std::string::npos) << r.file << ":\n" << v.err;
  }
}

}  // namespace
