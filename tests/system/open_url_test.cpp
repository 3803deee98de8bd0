/*
 * Checks which calls of OpenURL reach the host's hook, what they return and what they leave in the
 * result. QueueURL plays the host and records the URL and session it is given, so a test can tell
 * a refused call from one handed on. The hook is global: tests install it themselves and TearDown
 * removes it, which the test without a hook depends on.
 */
#include "system/platform/open_url.h"

#include <SDL3/SDL_error.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"

namespace {

using namespace SSystem;

std::vector<std::string> g_urls;
void *g_session_seen = nullptr;
// Its value is never read; its address alone shows that the session pointer reaches the hook
// unchanged.
int g_session;

void QueueURL(void *session, const char *url) {
  g_session_seen = session;
  g_urls.push_back(url);
}

class OpenURLTest : public ::testing::Test {
 protected:
  void SetUp() override { g_urls.clear(); }
  void TearDown() override { SetOpenURLHook(nullptr, nullptr); }
};

TEST_F(OpenURLTest, WithoutAUrlOrWithExtrasNothingHappens) {
  SetOpenURLHook(QueueURL, &g_session);
  // Starts with nonzero fields to show that a refused call still clears the result.
  OpenURLResult result{7, 7};
  EXPECT_EQ(OpenURL(nullptr, 0, nullptr, nullptr, 0, &result), 3);
  EXPECT_EQ(result.flags, 0u);
  EXPECT_EQ(result.exitCode, 0u);
  // Each of these four calls has an acceptable URL and a single extra argument, so the -1 can come
  // from that argument alone.
  EXPECT_EQ(OpenURL(L"http://a", 0, L"/bin/app", nullptr, 0, nullptr), -1);
  EXPECT_EQ(OpenURL(L"http://a", 0, nullptr, L"left", 0, nullptr), -1);
  EXPECT_EQ(OpenURL(L"http://a", 1, nullptr, nullptr, 0, nullptr), -1);
  EXPECT_EQ(OpenURL(L"http://a", 0, nullptr, nullptr, 2, nullptr), -1);
  EXPECT_TRUE(g_urls.empty());
}

TEST_F(OpenURLTest, WithoutTheHookItIsNotSupported) {
  // Clears any earlier error, so the message compared below must come from this call.
  SDL_ClearError();
  EXPECT_EQ(OpenURL(L"http://example.com/", 0, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_STREQ(SDL_GetError(), "That operation is not supported");
}

TEST_F(OpenURLTest, HandsWebAndMailLinksToTheHost) {
  SetOpenURLHook(QueueURL, &g_session);
  OpenURLResult result{};
  EXPECT_EQ(OpenURL(L"https://example.com/\u00e9\U0001F600", 0, nullptr, nullptr, 0, &result), 0);
  EXPECT_EQ(result.flags, 1u);
  EXPECT_EQ(OpenURL(L"HTTP://EXAMPLE.COM", 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(OpenURL(L"mailto:a@example.com", 0, nullptr, nullptr, 0, nullptr), 0);
  // An empty URL goes on to the host, which ignores it.
  EXPECT_EQ(OpenURL(L"", 0, nullptr, nullptr, 0, nullptr), 0);
  // The wide text arrives as UTF-8: U+00E9 becomes C3 A9 and U+1F600 becomes F0 9F 98 80. Letter
  // case is left as given.
  const std::vector<std::string> expected = {"https://example.com/\xC3\xA9\xF0\x9F\x98\x80",
                                             "HTTP://EXAMPLE.COM", "mailto:a@example.com", ""};
  EXPECT_EQ(g_urls, expected);
  EXPECT_EQ(g_session_seen, &g_session);
}

TEST_F(OpenURLTest, OtherSchemesAreDroppedWithAWarning) {
  SetOpenURLHook(QueueURL, &g_session);
  ruxal_test::LogCapture log;
  // "httpx" shows that beginning with "http" is not enough, and the last entry has no scheme at
  // all.
  for (const wchar_t *url : {L"file:///etc/passwd", L"intent://x", L"javascript:alert(1)",
                             L"httpx://a", L"/data/local"}) {
    OpenURLResult result{};
    EXPECT_EQ(OpenURL(url, 0, nullptr, nullptr, 0, &result), 1);
    EXPECT_EQ(result.flags, 0u);
  }
  EXPECT_TRUE(g_urls.empty());
  // One line for each of the five URLs; the ASSERT also guards the access to the first line below.
  ASSERT_EQ(log.Lines().size(), 5u);
  EXPECT_EQ(log.Lines()[0].priority, SDL_LOG_PRIORITY_WARN);
}

}  // namespace
