#pragma once
// Shared by the preference store tests: a private data folder per test, and child processes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/data/prefs_store.h"

namespace prefs_test {

/// A new empty folder under the system temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "grenadier-prefs-XXXXXX");
    if (!mkdtemp(pattern.data())) std::abort();
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

/// Points the data folder and the store at a fresh temporary folder for the test's duration.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Paths::SetDataDir(m_dir.Path());
    Settings::Load();
    ASSERT_TRUE(PlayerPrefs::Open(m_dir.Path()));
  }
  void TearDown() override { PlayerPrefs::Close(); }

  /// Closes and reopens the store, so that every entry comes back from disk.
  void Reopen() {
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(m_dir.Path()));
  }
  std::filesystem::path DbFile() const { return m_dir.Path() / PlayerPrefs::kFileName; }

  TempDir m_dir;
};

/// Runs `body` in a forked child that leaves with _exit (no test teardown, no static
/// destructors): status 0 when body returns true, 1 otherwise. The parent's store must be closed
/// first, so the child does not inherit an open database.
inline pid_t ForkChild(const std::function<bool()>& body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  return pid;
}

/// Forks a child that runs `body` and then waits to be killed; returns once `body` has returned
/// true in it (-1 when it failed or died first). For a kill at a known moment.
inline pid_t ForkUntilReady(const std::function<bool()>& body) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = ForkChild([&] {
    close(ready[0]);
    if (!body()) return false;
    const char c = 'r';
    if (write(ready[1], &c, 1) != 1) return false;
    for (;;)
      pause();
  });
  close(ready[1]);
  char c = 0;
  const bool signalled = pid > 0 && read(ready[0], &c, 1) == 1;
  close(ready[0]);
  if (!signalled && pid > 0) waitpid(pid, nullptr, 0);
  return signalled ? pid : -1;
}

/// Kills the child with SIGKILL and reaps it; true when it died of that signal.
inline bool KillChild(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
}  // namespace prefs_test
