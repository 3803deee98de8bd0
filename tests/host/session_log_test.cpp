#include <string>

#include "host/engine_session.h"
#include "host/naked_call_symbols.h"
#include "lindrel/runtime/context/naked/naked_call_natives.h"
#include "system/platform/port_log.h"
#include "host/session_hooks.h"
#include "host_test_support.h"

using PDRuxalTez::EngineSession;

namespace {

class SessionLog : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = roots_.Config();
    handle_ = pdruxal_create(&config_, host_test::LogCapture::Callback, &log_);
    ASSERT_NE(handle_, nullptr);
    session_ = EngineSession::FromHandle(handle_);
  }
  void TearDown() override { pdruxal_destroy(handle_); }
  host_test::Roots roots_;
  host_test::LogCapture log_;
  pdruxal_config config_{};
  pdruxal_session *handle_ = nullptr;
  EngineSession *session_ = nullptr;
};

TEST_F(SessionLog, LevelsCountersAndRecentLines) {
  session_->Log(0, "hello");
  session_->Log(1, "careful");
  session_->Log(4, "broken");
  EXPECT_EQ(session_->warnings.load(), 1u);
  EXPECT_EQ(session_->errors.load(), 1u);
  EXPECT_TRUE(log_.Has(0, "hello"));
  EXPECT_TRUE(log_.Has(1, "careful"));
  EXPECT_TRUE(log_.Has(4, "broken")) << "the host gets the given level";
  std::lock_guard<std::mutex> lock(session_->mutex);
  ASSERT_EQ(session_->recent_log.size(), 3u);
  EXPECT_EQ(session_->recent_log[0], "[INFO] hello");
  EXPECT_EQ(session_->recent_log[1], "[WARN] careful");
  EXPECT_EQ(session_->recent_log[2], "[ERROR] broken");
  EXPECT_EQ(session_->last_warning_line, "careful");
  EXPECT_EQ(session_->last_error_line, "broken");
}

TEST_F(SessionLog, LongLinesAreCutAndOnly64Kept) {
  std::string text(505, 'x');
  text += "ああ";  // "[INFO] " + 505 = 512: the first あ would be split
  session_->Log(0, text);
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    EXPECT_EQ(session_->recent_log.back(), "[INFO] " + std::string(505, 'x'));
  }
  EXPECT_TRUE(log_.Has(0, text)) << "the host still receives the whole text";
  for (int i = 0; i < 70; ++i) session_->Log(0, "line " + std::to_string(i));
  std::lock_guard<std::mutex> lock(session_->mutex);
  ASSERT_EQ(session_->recent_log.size(), 64u);
  EXPECT_EQ(session_->recent_log.front(), "[INFO] line 6");
}

TEST_F(SessionLog, AfterAStopRequestErrorsAreInformation) {
  ASSERT_EQ(pdruxal_shutdown(handle_, 0), 0);
  session_->Log(2, "context lost");
  session_->Log(1, "late warning");
  EXPECT_EQ(session_->errors.load(), 0u);
  EXPECT_EQ(session_->warnings.load(), 0u);
  EXPECT_TRUE(log_.Has(0, "While the game stopped: context lost"));
  pdruxal_diagnostics_record d;
  pdruxal_diagnostics(handle_, &d);
  EXPECT_STREQ(d.lastError, "");
}

TEST_F(SessionLog, PortLogEntryReachesTheSessionThroughSdlLog) {
  SDL_SetLogOutputFunction(PDRuxalTez::ForwardSdlLog, session_);
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_INFO);
  kestrin::platform::sdl::LogMessage(4, "Ta%g", "value %d", 7);
  kestrin::platform::sdl::LogMessage(3, nullptr, "%s", "warn");
  kestrin::platform::sdl::LogMessage(9, "T", "info");
  EXPECT_TRUE(log_.Has(2, "Ta%g: value 7"));
  EXPECT_TRUE(log_.Has(1, ": warn"));
  EXPECT_TRUE(log_.Has(0, "T: info"));
  SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
}

TEST(NakedCallSymbols, ExactNamesOnly) {
  EXPECT_EQ(PDRuxalTez::kNakedCallNames[24], std::string("bvs_nakedcall_String_LockBuffer"));
  EXPECT_EQ(PDRuxalTez::ResolveNakedCallSymbol(nullptr, nullptr), nullptr);
  EXPECT_EQ(PDRuxalTez::ResolveNakedCallSymbol("bvs_nakedcall_string_lockbuffer", nullptr), nullptr);
  EXPECT_EQ(PDRuxalTez::ResolveNakedCallSymbol("dlopen", nullptr), nullptr);
}

// Compiled code imports these by name and the runtime registers them by index: the host's
// names and the runtime's table must stay in one order.
TEST(NakedCallSymbols, HostNamesFollowTheRuntimesTable) {
  for (int i = 0; i < PDRuxalTez::kNakedCallCount; ++i) {
    const std::wstring wide = BVSNaked::NakedCallName(i);
    EXPECT_EQ(std::string(wide.begin(), wide.end()), PDRuxalTez::kNakedCallNames[i]) << i;
  }
  EXPECT_EQ(BVSNaked::NakedCallName(PDRuxalTez::kNakedCallCount), nullptr);
}

}  // namespace
