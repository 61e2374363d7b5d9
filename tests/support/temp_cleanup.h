#pragma once
#include <filesystem>

namespace fw::testing {

/// Removes `path` (a file or a whole folder) once the running test ends, if it passed; a failed
/// test's files stay for a look and their place is printed. Outside a test: at process exit.
void RemoveAfterTest(const std::filesystem::path& path);

/// A fresh folder of the running test's own under the temp folder (named after the test and this
/// process, so parallel runs never share a file), removed as RemoveAfterTest says.
std::filesystem::path TestScratchDir();

/// Removes `path` at process exit, whatever the results (files shared by several tests).
void RemoveAtExit(const std::filesystem::path& path);

}  // namespace fw::testing
