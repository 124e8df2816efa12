// The headless game killed at random moments of level ends, many times over
// one save folder: after every kill the saved state is whole and consistent
// ("currentLevel" is where "realLevel" puts it in the rotation of three
// templates). STACKDASH_KILLS sets how many runs (CI keeps it modest).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestWorld.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

ino_t InodeOf(const fs::path& f) {
  struct stat st {};
  return ::stat(f.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Starts one game on `save` playing the finishing script of `level`.
pid_t Launch(const fs::path& save, int level) {
  const std::string content = (fs::path(STACKDASH_SOURCE_DIR) / "content").string();
  const std::string script = sd::test::Fixture("levels/level" + std::to_string(level) + "_finish.json").string();
  const std::vector<std::string> args = {STACKDASH_HEADLESS_EXE,
                                         "--headless",
                                         "--content",
                                         content,
                                         "--save-dir",
                                         save.string(),
                                         "--seed",
                                         "7",
                                         "--seconds",
                                         "30",
                                         "--input",
                                         script};
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
      ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace

TEST(KillTest, AKillAtALevelEndNeverTearsTheSave) {
  const char* env = std::getenv("STACKDASH_KILLS");
  const int runs = env ? std::max(1, std::atoi(env)) : 16;
  sd::test::TempFolder save;
  const fs::path prefs = save / "prefs.json";
  sd::test::WriteFile(prefs, R"({"currentLevel": 0, "realLevel": 0})");
  std::mt19937 rng(12345);
  int kills = 0, torn = 0, completed = 0;
  int lastReal = 0;
  double lastWallUs = 400000;  // until a run ends by itself
  for (int run = 0; run < runs; ++run) {
    const json before = json::parse(sd::test::ReadFile(prefs));
    const pid_t pid = Launch(save.path(), before.at("currentLevel").get<int>());
    ASSERT_GT(pid, 0);
    // Half the runs are killed just after the first replace of the file (the
    // level end's writes) or a little later, the others at any moment of the
    // run (wall time, from the length of the last whole run).
    const bool atReplace = std::uniform_int_distribution<int>(0, 1)(rng) == 0;
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 5000)(rng));
    const auto start = std::chrono::steady_clock::now();
    const auto killAt = start + std::chrono::microseconds(std::uniform_int_distribution<int64_t>(
                                    0, static_cast<int64_t>(lastWallUs * 1.1))(rng));
    const ino_t ino = InodeOf(prefs);
    bool killed = false, exited = false;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exited && std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        break;
      }
      const ino_t now = InodeOf(prefs);
      if (atReplace && now != ino && now != 0) {
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        killed = true;
        break;
      }
      if (!atReplace && std::chrono::steady_clock::now() >= killAt) {
        ::kill(pid, SIGKILL);
        killed = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (!exited) {
      if (!killed) ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      ++kills;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run;
      lastWallUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }

    // Whole: one object of whole numbers. Consistent: the rotation holds.
    json after;
    try {
      after = json::parse(sd::test::ReadFile(prefs));
    } catch (const json::exception&) {
      ++torn;
      ADD_FAILURE() << "run " << run << ": prefs.json is not whole";
      break;
    }
    const int real = after.value("realLevel", -1), current = after.value("currentLevel", -1);
    if (real < 0 || current != real % 3 || real < lastReal) {
      ++torn;
      ADD_FAILURE() << "run " << run << ": realLevel " << real << " with currentLevel " << current;
      break;
    }
    if (real > lastReal) ++completed;
    lastReal = real;
  }
  // Temporary files of killed runs are cleared by the next start.
  int temporaries = 0;
  for (const auto& e : fs::directory_iterator(save.path()))
    temporaries += e.path().filename().string().rfind("prefs.json.tmp", 0) == 0;
  EXPECT_LE(temporaries, 1);
  std::printf("kill test: %d runs, %d killed, %d levels completed, %d torn saves\n", runs, kills, completed, torn);
  EXPECT_EQ(torn, 0);
  EXPECT_GT(completed, 0) << "no run reached a level end: the kills tested nothing";
}
