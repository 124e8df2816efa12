// `stackdash validate` on level templates: the shipped levels keep the level
// contract; broken templates are reported with the file and each broken rule.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Runs the validate command on level files and compares its status and both output streams with
// what is expected. The shipped content goes through in one run, with the file list built from the
// folders, so a new file there is covered without touching the test. The broken fixtures go
// through one at a time, which allows their whole output to be compared.
struct Validated {
  int status = -1;
  std::string out, err;
};

// The file list goes into the command unquoted, so the shell splits it at spaces into separate
// arguments. A file name with a space would break apart.
Validated Validate(const fs::path& content, const std::string& files) {
  sd::test::TempFolder work;
  const std::string cmd = "'" + std::string(STACKDASH_HEADLESS_EXE) + "' --content '" + content.string() +
                          "' validate " + files + " >'" + (work / "out").string() + "' 2>'" +
                          (work / "err").string() + "'";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, sd::test::ReadFile(work / "out"), sd::test::ReadFile(work / "err")};
}

TEST(LevelContract, ShippedContentValidates) {
  // Every shipped scene, level and prefab: a rule added for one mechanic must
  // not break another mechanic's content.
  const fs::path content = fs::path(STACKDASH_SOURCE_DIR) / "content";
  // The same list is kept twice: as one string for the command line and as names for checking the
  // output.
  std::string files = "scene.json";
  std::vector<std::string> names = {"scene.json"};
  for (const char* dir : {"scenes", "levels", "prefabs"})
    for (const auto& e : fs::directory_iterator(content / dir))
      if (e.path().extension() == ".json") {
        // Names are relative to the content folder, such as "levels/objects0.json". Subfolders are
        // not searched.
        names.push_back(std::string(dir) + "/" + e.path().filename().string());
        files += " " + names.back();
      }
  const Validated v = Validate(content, files);
  EXPECT_EQ(v.status, 0) << v.err;
  // Status 0 alone would not show that a file was looked at, so each name must also have its own
  // ok line.
  for (const std::string& f : names) EXPECT_NE(v.out.find(f + ": ok"), std::string::npos) << f << "\n" << v.out;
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
    // One run per file, so that no other file's messages mix into the exact comparison.
    const Validated v = Validate(content, r.file);
    if (*r.says == 0) {
      EXPECT_EQ(v.status, 0) << r.file << ": " << v.err;
      EXPECT_EQ(v.out, std::string(r.file) + ": ok\n");
    } else {
      EXPECT_EQ(v.status, 2) << r.file;
      // The whole text must match, so an extra message fails too. Several faults in one file share
      // a line, joined by "; ", as in runner_only.json.
      EXPECT_EQ(v.err, std::string(r.file) + ": /: level contract: " + r.says + "\n");
    }
  }
}

}  // namespace
