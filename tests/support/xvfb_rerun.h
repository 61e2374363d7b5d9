#pragma once
#include <string>

namespace fw::testing {

/// OpenGL tests need an X server. With a DISPLAY this returns false and the test runs here.
/// Without one it runs this test executable again, filtered to `testName`, inside xvfb-run,
/// and returns true with the run's exit status in `exitCode` (-1 when xvfb-run is missing: skip)
/// and its output in `logPath`.
/// The xvfb-run command line, up to the program to run. It names its own authority file:
/// without one xvfb-run makes and removes a temporary folder, and a failed removal under
/// parallel tests turns a run's exit status into xvfb-run's own 5.
std::string XvfbRunPrefix();

bool RerunUnderXvfb(const std::string& testName, int& exitCode, std::string& logPath);

}  // namespace fw::testing
