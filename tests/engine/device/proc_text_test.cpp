/*
 * Feeds fixed /proc texts to the fw::proc parsers and compares the figures they return, then runs
 * the same parsers on the files of the machine the test runs on. The parsers take text and
 * ReadWholeFile does the reading, so kernel formats and damaged input can be tested from string
 * literals. ParseMeminfo and ParseStatmResidentPages answer bad input with an empty result, while
 * ParseCpuinfo and ParseRouteTable answer with neutral values such as a count of 0 or
 * NotReachable.
 */
#include "engine/device/proc_text.h"

#include <gtest/gtest.h>

#include "engine/device/system_info.h"

namespace {

using fw::NetworkReachability;

constexpr const char* kMeminfo =
    "MemTotal:        3826044 kB\n"
    "MemFree:          211048 kB\n"
    "MemAvailable:    1630988 kB\n"
    "Buffers:           12340 kB\n"
    "Cached:          1402000 kB\n";

TEST(ProcText, MeminfoPrefersMemAvailableAndFallsBackOnOldKernels) {
  auto m = fw::proc::ParseMeminfo(kMeminfo);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->totalKB, 3826044);
  // MemFree + Buffers + Cached would be 1625388 here, so this figure proves that MemAvailable
  // itself was taken.
  EXPECT_EQ(m->availableKB, 1630988);

  // Kernels before 3.14 have no MemAvailable.
  auto old = fw::proc::ParseMeminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 kB\n");
  ASSERT_TRUE(old);
  // The fallback adds MemFree, Buffers and Cached: 100 + 20 + 300 = 420.
  EXPECT_EQ(old->availableKB, 420);

  // MemTotal is required: if it is absent or not a number there is no result at all, rather than a
  // total of 0.
  EXPECT_FALSE(fw::proc::ParseMeminfo("MemFree: 100 kB\n"));
  EXPECT_FALSE(fw::proc::ParseMeminfo("MemTotal: lots\n"));
  EXPECT_FALSE(fw::proc::ParseMeminfo(""));
}

// Lowercase "processor" lines are counted; a capitalised "Processor" line only supplies the type,
// so the arm64 header case counts 1. "Hardware" is the last resort for the type, used when neither
// a model name nor that header is there. The x86 frequency is 2445.606 rounded to 2446, not the
// mean with the second core's 2100.
TEST(ProcText, CpuinfoOfDesktopAndPhoneKernels) {
  struct Case {
    const char* what;
    const char* text;
    int count;
    const char* type;
    int mhz;
  } cases[] = {
      {"x86", "processor\t: 0\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 2445.606\n\nprocessor\t: 1\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 2100.0\n",
       2, "AMD EPYC", 2446},
      {"arm32", "processor\t: 0\nmodel name\t: ARMv7 Processor rev 4 (v7l)\n\nprocessor\t: 1\nmodel name\t: ARMv7 Processor rev 4 (v7l)\n\nHardware\t: MT6739WA\n",
       2, "ARMv7 Processor rev 4 (v7l)", 0},
      {"arm64 with a header", "Processor\t: AArch64 Processor rev 4 (aarch64)\nprocessor\t: 0\nCPU part\t: 0xd03\n\nHardware\t: Qualcomm Technologies, Inc SDM439\n",
       1, "AArch64 Processor rev 4 (aarch64)", 0},
      {"arm64 hardware only", "processor\t: 0\nCPU part\t: 0xd03\n\nHardware\t: Qualcomm Technologies, Inc SDM439\n", 1,
       "Qualcomm Technologies, Inc SDM439", 0},
      {"garbage", "\x01\x02 no colons here\n::::\n", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw::proc::Cpuinfo info = fw::proc::ParseCpuinfo(c.text);
    EXPECT_EQ(info.processorCount, c.count);
    EXPECT_EQ(info.processorType, c.type);
    EXPECT_EQ(info.frequencyMHz, c.mhz);
  }
}

// A route counts when its destination is 00000000 and its flags include the up bit: 0003 is up
// plus gateway, 0002 is a gateway that is down. The interface name then picks the kind of network.
// Wifi wins over the modem even with the worse metric, 600 against 0.
TEST(ProcText, RouteTableDefaultRoute) {
  const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct Case {
    const char* what;
    std::string rows;
    NetworkReachability expected;
  } cases[] = {
      {"ethernet default route", "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                 "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
       NetworkReachability::ReachableViaLocalAreaNetwork},
      {"modem default route", "wwan0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       NetworkReachability::ReachableViaCarrierDataNetwork},
      {"wifi beats the modem", "wwan0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                               "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
       NetworkReachability::ReachableViaLocalAreaNetwork},
      {"local network only", "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", NetworkReachability::NotReachable},
      {"default route down", "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", NetworkReachability::NotReachable},
      {"truncated row", "eth0\t00000000\n", NetworkReachability::NotReachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fw::proc::ParseRouteTable(header + c.rows), c.expected);
  }
  // Not even the header line is there.
  EXPECT_EQ(fw::proc::ParseRouteTable(""), NetworkReachability::NotReachable);
}

// The desktop's "heap used" is the resident size: statm's second figure, in pages.
TEST(ProcText, StatmResidentPages) {
  struct Case {
    const char* text;
    // Empty when the text must be rejected. "-5 20 1" is rejected although its second figure is
    // fine, so the first one is checked too.
    std::optional<int64_t> pages;
  } cases[] = {
      {"1234 567 89 1 0 300 0\n", 567}, {"10 20", 20}, {"10\n", std::nullopt}, {"10 x20 3", std::nullopt},
      {"", std::nullopt}, {"-5 20 1", std::nullopt},
  };
  // Two empty optionals compare equal, so one loop covers both good and rejected texts.
  for (const Case& c : cases) EXPECT_EQ(fw::proc::ParseStatmResidentPages(c.text), c.pages) << c.text;
  auto self = fw::proc::ReadWholeFile("/proc/self/statm");
  ASSERT_TRUE(self);
  EXPECT_GT(fw::proc::ParseStatmResidentPages(*self).value_or(0), 0);
}

// The values differ from machine to machine, so mostly bounds and agreement between two readings
// are checked. It needs a mounted /proc.
TEST(ProcText, ThisMachineParses) {
  auto meminfo = fw::proc::ReadWholeFile("/proc/meminfo");
  ASSERT_TRUE(meminfo) << "/proc/meminfo";
  auto m = fw::proc::ParseMeminfo(*meminfo);
  ASSERT_TRUE(m);
  EXPECT_GT(m->totalKB, 0);
  EXPECT_LE(m->availableKB, m->totalKB);

  auto cpuinfo = fw::proc::ReadWholeFile("/proc/cpuinfo");
  ASSERT_TRUE(cpuinfo) << "/proc/cpuinfo";
  EXPECT_GT(fw::proc::ParseCpuinfo(*cpuinfo).processorCount, 0);

  fw::DeviceValues v = fw::SystemInfo::ProbeMachine();
  // The total is compared because it holds still between the two reads; the available figure would
  // not. The division drops the odd kilobytes.
  EXPECT_EQ(v.systemMemoryMB, m->totalKB / 1024);
  EXPECT_GE(v.processorCount, 1);
  EXPECT_FALSE(v.processorType.empty());
  EXPECT_EQ(v.graphicsApi, "Null");  // no renderer has reported yet

  EXPECT_FALSE(fw::proc::ReadWholeFile("/proc/no-such-file"));
}

}  // namespace
