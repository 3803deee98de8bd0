/*
 * Checks which messages pass the per-category priorities, what text the output function receives
 * and how the Android log labels it. A message goes from the logging call through the filter to
 * the installed callback, which records it in an object passed as userdata. Priorities and the
 * output function belong to the whole process, so the tests set the output they need and detach
 * local recorders before these go out of scope.
 */
#include <SDL3/SDL.h>
#include <android/log.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "port/android/android_port.h"

namespace {

struct Line {
  int category;
  SDL_LogPriority priority;
  std::string text;
};

// Copies the message into a string, as the pointer is only good during the call. It takes no lock
// and relies on the caller to serialise.
void SDLCALL Capture(void *userdata, int category, SDL_LogPriority priority, const char *message) {
  static_cast<std::vector<Line> *>(userdata)->push_back({category, priority, message});
}

}  // namespace

TEST(SdlLog, DefaultPrioritiesFilterByCategory) {
  SDL_ResetLogPriorities();
  struct Row {
    int category;
    SDL_LogPriority expected;
  } rows[] = {{SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO}, {SDL_LOG_CATEGORY_GPU, SDL_LOG_PRIORITY_INFO},
              {SDL_LOG_CATEGORY_ASSERT, SDL_LOG_PRIORITY_WARN},     {SDL_LOG_CATEGORY_TEST, SDL_LOG_PRIORITY_VERBOSE},
              {SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_ERROR},     {SDL_LOG_CATEGORY_CUSTOM + 3, SDL_LOG_PRIORITY_ERROR}};
  for (const Row &r : rows) EXPECT_EQ(SDL_GetLogPriority(r.category), r.expected) << "category " << r.category;

  std::vector<Line> lines;
  SDL_SetLogOutputFunction(Capture, &lines);
  SDL_Log("app %d", 1);
  SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION, "dropped");
  SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "dropped too");
  SDL_LogError(SDL_LOG_CATEGORY_VIDEO, "video error\n");
  // Passing the text through "%s" keeps its percent sign from being read as a format.
  SDL_LogCritical(SDL_LOG_CATEGORY_APPLICATION, "%s", "100% done");
  // The count is one past the last real priority, so the message is dropped. Three of the six
  // calls get through.
  SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_COUNT, "invalid priority");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "app 1");
  EXPECT_EQ(lines[0].priority, SDL_LOG_PRIORITY_INFO);
  EXPECT_EQ(lines[1].text, "video error");  // one trailing line end is dropped
  EXPECT_EQ(lines[1].category, SDL_LOG_CATEGORY_VIDEO);
  EXPECT_EQ(lines[2].text, "100% done");
  EXPECT_EQ(lines[2].priority, SDL_LOG_PRIORITY_CRITICAL);

  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  SDL_LogTrace(SDL_LOG_CATEGORY_AUDIO, "trace");
  // Raises one category after all were lowered, so the audio error is dropped while input stays at
  // trace.
  SDL_SetLogPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_CRITICAL);
  SDL_LogError(SDL_LOG_CATEGORY_AUDIO, "quiet");
  EXPECT_EQ(SDL_GetLogPriority(SDL_LOG_CATEGORY_INPUT), SDL_LOG_PRIORITY_TRACE);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].text, "trace");
  SDL_SetLogOutputFunction(nullptr, nullptr);
  SDL_ResetLogPriorities();
}

TEST(SdlLog, DefaultOutputGoesToTheAndroidLogWithCategoryTag) {
  std::vector<std::string> seen;
  ruxal::port::SetLogSink([&](int prio, const char *tag, const char *text) {
    seen.push_back(std::to_string(prio) + " " + tag + " " + text);
  });
  SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
  SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "careful");
  SDL_LogError(SDL_LOG_CATEGORY_VIDEO, "broken");
  // The sink refers to the local vector, so it is removed before that goes away.
  ruxal::port::SetLogSink({});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::to_string(ANDROID_LOG_WARN) + " SDL/APP careful");
  EXPECT_EQ(seen[1], std::to_string(ANDROID_LOG_ERROR) + " SDL/VIDEO broken");
}

namespace {
struct Reentry {
  int depth = 0;
  std::vector<std::string> texts;
};
void SDLCALL Reenter(void *userdata, int, SDL_LogPriority, const char *message) {
  auto *r = static_cast<Reentry *>(userdata);
  r->texts.push_back(message);
  // Only the first call sees depth 0 and logs again. The nested call sees 1 and stops, which ends
  // the recursion.
  if (r->depth++ == 0) SDL_Log("nested");
}
}  // namespace

TEST(SdlLog, OutputMayLogAgainAndIsSerialisedAcrossThreads) {
  Reentry r;
  SDL_SetLogOutputFunction(Reenter, &r);
  SDL_Log("outer");
  ASSERT_EQ(r.texts.size(), 2u);
  EXPECT_EQ(r.texts[1], "nested");

  // Many threads: the output function is never entered twice at once (plain vector, no lock).
  std::vector<Line> lines;
  SDL_SetLogOutputFunction(Capture, &lines);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) SDL_Log("line %d", i);
    });
  // All writers must be finished before the vector is read: 4 threads with 200 lines each make
  // 800.
  for (auto &t : threads) t.join();
  EXPECT_EQ(lines.size(), 800u);
  SDL_LogOutputFunction fn;
  void *ud;
  SDL_GetLogOutputFunction(&fn, &ud);
  EXPECT_EQ(fn, Capture);
  EXPECT_EQ(ud, &lines);
  SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
}
