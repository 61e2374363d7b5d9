#include "engine/net/url_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_context.h"

namespace {

class UrlOpenerTest : public ::testing::Test {
 protected:
  UrlOpenerTest() {
    fw::UrlOpener::SetRecorder([this](const std::string& url) { opened.push_back(url); });
  }
  ~UrlOpenerTest() override { fw::UrlOpener::SetRecorder({}); }

  fw::testing::TestContext ctx;
  std::vector<std::string> opened;
};

TEST_F(UrlOpenerTest, WebAddressesAreHandedOnUnchanged) {
  const std::string accepted[] = {
      "https://play.example.com/store/apps/details?id=com.example.freewheel",
      "http://example.com/privacy",
      "HTTPS://EXAMPLE.COM/Upper",
      "https://example.com/a%20b#frag",
  };
  for (const std::string& url : accepted) EXPECT_TRUE(fw::OpenUrl(url)) << url;
  EXPECT_EQ(opened, std::vector<std::string>(std::begin(accepted), std::end(accepted)));
}

TEST_F(UrlOpenerTest, AnythingElseIsRefusedWithAWarning) {
  const std::string refused[] = {
      "javascript:alert(1)",
      "file:///etc/passwd",
      "ftp://example.com/file",
      "mailto:someone@example.com",
      "example.com/no-scheme",
      "",
      "https://example.com/a b",
      "https://example.com/\nsecond",
      std::string("https://example.com/\0x", 22),
      "https://example.com/\x7f",
      "https://exämple.com/",
      "https://",
      "-https://example.com",
  };
  for (const std::string& url : refused) {
    SCOPED_TRACE(url);
    ctx.log().Clear();
    EXPECT_FALSE(fw::OpenUrl(url));
    EXPECT_TRUE(ctx.log().Contains("OpenUrl: refused")) << (ctx.log().Messages().empty() ? "" : ctx.log().Messages().back());
  }
  EXPECT_TRUE(opened.empty());
}

TEST(UrlOpenerHeadless, WithoutRecorderAHeadlessEngineOnlyLogs) {
  fw::testing::TestContext ctx;  // headless by default: no browser may pop up in a test run
  EXPECT_TRUE(fw::OpenUrl("https://example.com/privacy"));
  EXPECT_TRUE(ctx.log().Contains("not opened"));
  EXPECT_TRUE(ctx.log().Contains("https://example.com/privacy"));
  // Credentials in an address stay out of the log.
  EXPECT_TRUE(fw::OpenUrl("https://user:secret@example.com/account"));
  EXPECT_TRUE(ctx.log().Contains("https://***@example.com/account"));
  EXPECT_FALSE(ctx.log().Contains("secret"));
}

}  // namespace
