#pragma once
#include <string>

namespace fw::testing {

/// The xvfb-run command line, up to the program to run (and its words), as a shell prefix. It
/// names its own authority file under the temp folder: without one xvfb-run makes and removes a
/// temporary folder, and a failed removal under parallel tests turns a run's exit status into
/// xvfb-run's own 5. The file goes once the server has stopped; the run's status passes through.
std::string XvfbRunPrefix();

/// OpenGL tests need an X server. With a DISPLAY this returns false and the test runs here.
/// Without one it runs this test executable again, filtered to `testName`, inside xvfb-run,
/// and returns true with the run's exit status in `exitCode` (-1 when xvfb-run is missing: skip).
/// A failed run's output stays in `logPath` under the temp folder, for the failure message to
/// point to; a passing run's is removed.
bool RerunUnderXvfb(const std::string& testName, int& exitCode, std::string& logPath);

}  // namespace fw::testing
