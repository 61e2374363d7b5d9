// Runs the fuzz harnesses without libFuzzer: each named file, or every file of a named folder,
// once through one harness. A build without clang still checks that the seeds and every input
// that once crashed a loader go through; a crash or a failed check ends the run non-zero.
//   freewheel_fuzz_replay <harness> <file or folder>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#define FW_FUZZ_HARNESS(name) extern "C" int FuzzReplay_##name(const uint8_t* data, size_t size);
#include "fuzz_harnesses.inc"
#undef FW_FUZZ_HARNESS

namespace {

struct Harness {
  std::string_view name;
  int (*run)(const uint8_t*, size_t);
};

// Written by CMake from the harness list.
#define FW_FUZZ_HARNESS(name) {#name, FuzzReplay_##name},
constexpr Harness kHarnesses[] = {
#include "fuzz_harnesses.inc"
};
#undef FW_FUZZ_HARNESS

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const Harness* harness = nullptr;
  for (const auto& h : kHarnesses)
    if (argc > 1 && h.name == argv[1]) harness = &h;
  if (!harness) {
    std::fprintf(stderr, "usage: %s <harness> <file or folder>...; harnesses:", argv[0]);
    for (const auto& h : kHarnesses) std::fprintf(stderr, " %.*s", static_cast<int>(h.name.size()), h.name.data());
    std::fprintf(stderr, "\n");
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    if (fs::is_directory(argv[i], ec)) {
      std::vector<fs::path> found;
      for (const auto& e : fs::directory_iterator(argv[i], ec))
        if (e.is_regular_file(ec)) found.push_back(e.path());
      std::sort(found.begin(), found.end());  // the same order every run
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(argv[i], ec)) {
      inputs.push_back(argv[i]);
    } else {
      std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
      return 1;
    }
  }
  for (const auto& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Printed first: after a crash the last line names the input that caused it.
    std::fprintf(stderr, "%s\n", path.c_str());
    harness->run(bytes.data(), bytes.size());
  }
  std::printf("%s: %zu inputs, none crashed\n", argv[1], inputs.size());
  return 0;
}
