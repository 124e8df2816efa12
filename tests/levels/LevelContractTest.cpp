// `stackdash validate` on level templates: the shipped levels keep the level
// contract; broken templates are reported with the file and each broken rule.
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
                          "' validate " + files + " >'" + (work / "out").string() + "' 2>'" +
                          (work / "err").string() + "'";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, sd::test::ReadFile(work / "out"), sd::test::ReadFile(work / "err")};
}

TEST(LevelContract, ShippedLevelsValidate) {
  const Validated v = Validate(fs::path(STACKDASH_SOURCE_DIR) / "content",
                               "levels/level0.json levels/level1.json levels/level2.json");
  EXPECT_EQ(v.status, 0) << v.err;
  for (const char* f : {"levels/level0.json: ok", "levels/level1.json: ok", "levels/level2.json: ok"})
    EXPECT_NE(v.out.find(f), std::string::npos) << f << "\n" << v.out;
}

TEST(LevelContract, EachBrokenRuleIsReportedWithTheFile) {
  const fs::path content = sd::test::Fixture("levels/fixtures/contract");
  struct Row {
    const char* file;
    const char* says;  // "" for a sound file
  } rows[] = {
      {"sound.json", ""},
      {"not_a_level.json", ""},
      {"no_keyarea.json", "child 1 of the root (\"Hub\") has no KeyArea"},
      {"one_child.json", "the root has no child 1 (the KeyArea)"},
      {"wrong_name.json", "child 0 of the KeyArea is named \"Runner\", not \"CarPlayer\""},
      {"no_carplayer.json", "child 0 of the KeyArea (\"CarPlayer\") has no CarPlayer"},
      {"runner_only.json",
       "the runner's PathFollower has no track path; the KeyArea has no child 1 (the start); "
       "the KeyArea has no child 2 (the finish)"},
  };
  for (const Row& r : rows) {
    const Validated v = Validate(content, r.file);
    if (*r.says == 0) {
      EXPECT_EQ(v.status, 0) << r.file << ": " << v.err;
      EXPECT_EQ(v.out, std::string(r.file) + ": ok\n");
    } else {
      EXPECT_EQ(v.status, 2) << r.file;
      EXPECT_EQ(v.err, std::string(r.file) + ": /: level contract: " + r.says + "\n");
    }
  }
}

}  // namespace
