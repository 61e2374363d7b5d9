#pragma once
#include <filesystem>
#include <string_view>

namespace fw::testing {

/// A fresh folder under the temp folder (TMPDIR), removed with everything in it when the object
/// goes out of scope, also while an exception or a failed assertion leaves the scope.
class ScopedTempDir {
 public:
  /// `tag` goes into the folder's name, with this process and a counter, so parallel runs and
  /// several folders of one test never share a file.
  explicit ScopedTempDir(std::string_view tag = "scratch");
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

/// Removes `path` (a file or a whole folder) once the running test ends, whether it passed or
/// failed; outside a test, at process exit. With FW_KEEP_TEST_FILES set in the environment a
/// failed test's files stay for a look and their place is printed.
/// Close what writes there (stores, logs) before the test ends: a store still open could write
/// its journal back after the folder is gone.
void RemoveAfterTest(const std::filesystem::path& path);

/// A fresh folder of the running test's own under the temp folder (named after the test and this
/// process), removed as RemoveAfterTest says.
std::filesystem::path TestScratchDir();

/// Removes `path` at process exit, whatever the results (files shared by several tests).
void RemoveAtExit(const std::filesystem::path& path);

}  // namespace fw::testing
