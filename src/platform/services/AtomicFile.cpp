/*
 * Replaces a file by writing a temporary one beside it, syncing it, renaming it over the target
 * and then syncing the folder. The temporary name carries the process id, which the cleanup of
 * leftovers reads back to tell whether the writer still runs. A replaceable rename function,
 * shared by the whole process, can stand in for the last step.
 */
#include "platform/services/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sd {
namespace fs = std::filesystem;

namespace {
RenameFunction& RenameHook() {
  static RenameFunction hook;
  return hook;
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Makes the rename itself durable; a folder that cannot be synced is not an error.
void SyncFolder(const fs::path& dir) {
  // An empty path means the target was named without a folder, so the current one is synced.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

void SetRenameFunctionForTesting(RenameFunction fn) { RenameHook() = std::move(fn); }

fs::path TemporaryFileFor(const fs::path& file) {
  fs::path tmp = file;
  tmp += ".tmp." + std::to_string(::getpid());
  return tmp;
}

void RemoveStaleTemporaryFiles(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp";
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code ec;
  // Names are gathered first and removed after the loop, so the folder does not change while it is
  // being iterated.
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // A name ending right at the prefix carries no process id, so it is stale without a check.
    if (name.size() == prefix.size()) {
      stale.push_back(it->path());
      continue;
    }
    if (name[prefix.size()] != '.') continue;
    const std::string digits = name.substr(prefix.size() + 1);
    // At most nine digits, so the largest id, 999999999, fits pid_t and stol cannot throw.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(digits);
    if (pid == ::getpid()) continue;  // this process writes only between its own open and rename
    // Signal 0 delivers nothing and only tests for existence. Only ESRCH proves the process gone;
    // a refusal such as EPERM means it exists, so its file stays.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(it->path());
  }
  for (const fs::path& p : stale) fs::remove(p, ec);
}

bool WriteFileAtomically(const fs::path& file, std::string_view contents, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  const fs::path tmp = TemporaryFileFor(file);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(Errno(("cannot create " + tmp.string()).c_str()));

  const char* p = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The message is built before close and unlink, since either may change errno.
      std::string why = Errno(("cannot write " + tmp.string()).c_str());
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(why);
    }
    // A write may be partial: if 4 of 10 bytes went out, the loop goes on with the other 6.
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the new name on incomplete
  // contents.
  if (::fsync(fd) != 0) {
    std::string why = Errno(("cannot flush " + tmp.string()).c_str());
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(why);
  }
  if (::close(fd) != 0) {
    std::string why = Errno(("cannot close " + tmp.string()).c_str());
    ::unlink(tmp.c_str());
    return fail(why);
  }

  bool renamed;
  std::string why;
  if (RenameHook()) {
    renamed = RenameHook()(tmp, file);
    if (!renamed) why = "cannot rename " + tmp.string() + " to " + file.string();
  } else {
    renamed = ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!renamed) why = Errno(("cannot rename " + tmp.string() + " to " + file.string()).c_str());
  }
  if (!renamed) {
    ::unlink(tmp.c_str());
    return fail(why);
  }
  SyncFolder(file.parent_path());
  return true;
}

}  // namespace sd
