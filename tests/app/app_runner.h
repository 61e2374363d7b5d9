#pragma once
#include <string>

namespace fw::testing {

/// One run of the real executable: its exit status, standard output and standard error.
struct AppRun {
  int exitCode = -1;  ///< the status, or 128 + signal when a signal ended it
  std::string out;
  std::string err;
};

/// Runs the freewheel executable with `args` (shell words) in a scratch folder of its own:
/// state, data and player settings go there, the network is off (--offline), and a run that
/// does not end within `timeoutSeconds` is killed (exit 124). `prefix` goes before the binary
/// (an environment assignment, "timeout -s INT 1", "xvfb-run -a").
AppRun RunApp(const std::string& args, const std::string& scratch, const std::string& prefix = "",
              int timeoutSeconds = 60);
/// As RunApp, but online with the connectivity probe at `probeUrl` (a local HttpTestServer's):
/// what needs the network, the simulated ad networks, runs too; nothing leaves this machine.
AppRun RunAppProbing(const std::string& args, const std::string& scratch, const std::string& probeUrl,
                     int timeoutSeconds = 60);

/// A fresh scratch folder under the temp folder, named after the running test; removed when the
/// test ends (see TestScratchDir).
std::string ScratchFolder();

}  // namespace fw::testing
