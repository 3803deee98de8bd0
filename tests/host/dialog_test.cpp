/*
 * Runs the game's side of a dialog on a second thread, which blocks in RunHostDialog, while the
 * test thread acts as the host. The host polls for the JSON document and answers by button id, and
 * that answer, mapped to a button, becomes the blocked call's return value. An answer counts only
 * while a dialog is pending, so the tests wait for the request before answering and join the
 * thread before checking the result. URL requests take a separate queue, which one thread fills
 * and drains.
 */
#include <atomic>
#include <thread>

#include "host/engine_session.h"
#include "host/host_dialog.h"
#include "system/platform/host_dialog.h"
#include "host_test_support.h"

using PDRuxalTez::EngineSession;
using PDRuxalTez::HostDialogButton;

namespace {

// The session is created but never started, so no game competes with the dialogs the tests post.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = roots_.Config();
    handle_ = pdruxal_create(&config_, host_test::LogCapture::Callback, &log_);
    ASSERT_NE(handle_, nullptr);
    session_ = EngineSession::FromHandle(handle_);
  }
  // Runs before the members are destroyed, as the session was given a pointer to log_ for its
  // callback.
  void TearDown() override { pdruxal_destroy(handle_); }
  // Waits (on the session's own condition variable) until a dialog is posted and unanswered.
  std::string WaitForRequest() {
    char buffer[1024];
    // Only a return of 1 ends the loop, so a test's document must fit the buffer.
    for (;;) {
      if (pdruxal_dialog_request(handle_, buffer, sizeof buffer) == 1) return buffer;
      std::this_thread::yield();
    }
  }

  host_test::Roots roots_;
  host_test::LogCapture log_;
  pdruxal_config config_{};
  pdruxal_session *handle_ = nullptr;
  EngineSession *session_ = nullptr;
};

// Each entry is flags, id, label: flag 1 marks the default button and 2 the cancel button.
const HostDialogButton kYesNo[] = {{1, 2, "Yes"}, {2, 3, "No"}};
const HostDialogButton kOkCancel[] = {{1, 0, "OK"}, {2, 1, "Cancel"}};

TEST_F(Dialogs, RequestDocumentAndAnswer) {
  // No button uses -100 and it differs from the -1 of a dialog without an answer.
  std::atomic<int> result{-100};
  std::thread game([&] { result = PDRuxalTez::RunHostDialog(session_, "Title \"1\"", "続けますか", kYesNo, 2); });
  const std::string json = WaitForRequest();
  EXPECT_EQ(json,
            "{\"title\":\"Title \\\"1\\\"\",\"message\":\"続けますか\",\"buttons\":["
            "{\"id\":2,\"label\":\"Yes\",\"default\":true,\"cancel\":false},"
            "{\"id\":3,\"label\":\"No\",\"default\":false,\"cancel\":true}]}");
  char small[8];
  EXPECT_EQ(pdruxal_dialog_request(handle_, small, sizeof small), -2);
  // The text would fit, but not its terminating NUL; a refused read leaves the dialog pending.
  std::string exact(json.size(), '\0');
  EXPECT_EQ(pdruxal_dialog_request(handle_, exact.data(), json.size()), -2) << "one byte short";
  pdruxal_info_record info;
  pdruxal_info(handle_, &info);
  EXPECT_EQ(info.dialogPending, 1);
  EXPECT_EQ(pdruxal_answer_dialog(handle_, 3), 0);
  // The game thread may not have woken yet, so the first answer itself must end the pending state;
  // the result stays 3.
  EXPECT_EQ(pdruxal_answer_dialog(handle_, 2), -1) << "already answered";
  game.join();
  EXPECT_EQ(result.load(), 3);
  EXPECT_EQ(pdruxal_dialog_request(handle_, small, sizeof small), 0);
  EXPECT_EQ(pdruxal_answer_dialog(handle_, 2), -1) << "nothing pending";
}

TEST_F(Dialogs, AnswerMapping) {
  const HostDialogButton plain[] = {{0, 5, "A"}, {0, 6, "B"}};
  const HostDialogButton defaults[] = {{0, 5, "A"}, {1, 6, "B"}};
  // An id that matches no button falls back to cancel, then default, then the first button, then
  // -1: 9 against ids 5 and 6 gives 6 when 6 is the default, else 5.
  const struct {
    const char *name;
    const HostDialogButton *buttons;
    int count, answer, expected;
  } rows[] = {
      {"unknown id acts as cancel", kOkCancel, 2, 7, 1},
      {"negative id acts as cancel", kOkCancel, 2, -1, 1},
      {"matching id", kOkCancel, 2, 0, 0},
      {"no marks: first button", plain, 2, 9, 5},
      {"default when no cancel", defaults, 2, 9, 6},
      {"no buttons", nullptr, 0, 4, -1},
  };
  for (const auto &row : rows) {
    std::atomic<int> result{-100};
    std::thread game([&] { result = PDRuxalTez::RunHostDialog(session_, "t", "m", row.buttons, row.count); });
    WaitForRequest();
    EXPECT_EQ(pdruxal_answer_dialog(handle_, row.answer), 0) << row.name;
    game.join();
    EXPECT_EQ(result.load(), row.expected) << row.name;
  }
}

TEST_F(Dialogs, ShutdownReleasesAWaitingGameThread) {
  std::atomic<int> result{-100};
  std::thread game([&] { result = PDRuxalTez::RunHostDialog(session_, "t", "m", kOkCancel, 2); });
  WaitForRequest();
  EXPECT_EQ(pdruxal_shutdown(handle_, 0), 0);
  game.join();
  EXPECT_EQ(result.load(), -1);
  char buffer[256];
  EXPECT_EQ(pdruxal_dialog_request(handle_, buffer, sizeof buffer), 0);
  // Called on the test thread, where nobody could answer, so it must return without waiting.
  EXPECT_EQ(PDRuxalTez::RunHostDialog(session_, "t", "m", kOkCancel, 2), -1) << "a post after the stop";
}

TEST_F(Dialogs, TwoGameThreadsAreServedOneAfterTheOther) {
  const HostDialogButton first[] = {{1, 10, "First"}};
  const HostDialogButton second[] = {{1, 20, "Second"}};
  std::atomic<int> r1{-100}, r2{-100};
  std::thread a([&] { r1 = PDRuxalTez::RunHostDialog(session_, "A", "a", first, 1); });
  std::thread b([&] { r2 = PDRuxalTez::RunHostDialog(session_, "B", "b", second, 1); });
  std::string shown = WaitForRequest();
  // Either thread may post first, so the title decides which id to answer with.
  const bool a_first = shown.find("\"A\"") != std::string::npos;
  EXPECT_EQ(pdruxal_answer_dialog(handle_, a_first ? 10 : 20), 0);
  shown = WaitForRequest();
  EXPECT_NE(shown.find(a_first ? "\"B\"" : "\"A\""), std::string::npos) << "the other dialog is shown next";
  EXPECT_EQ(pdruxal_answer_dialog(handle_, a_first ? 20 : 10), 0);
  a.join();
  b.join();
  EXPECT_EQ(r1.load(), 10);
  EXPECT_EQ(r2.load(), 20);
}

TEST_F(Dialogs, OpenUrlQueue) {
  PDRuxalTez::QueueOpenUrl(session_, "https://example.org/a");
  PDRuxalTez::QueueOpenUrl(session_, "");
  PDRuxalTez::QueueOpenUrl(session_, nullptr);
  PDRuxalTez::QueueOpenUrl(session_, "file:///etc/passwd");
  PDRuxalTez::QueueOpenUrl(session_, "javascript:alert(1)");
  PDRuxalTez::QueueOpenUrl(session_, "MAILTO:someone@example.org");
  PDRuxalTez::QueueOpenUrl(session_, "http:/not-a-url");
  // The file, javascript and single-slash URLs are counted; the empty and null ones are ignored
  // without a warning.
  EXPECT_EQ(session_->warnings.load(), 3u) << "each refused URL leaves a warning";
  char small[4], buffer[256];
  // A buffer that is too small leaves the URL queued for the next take.
  EXPECT_EQ(pdruxal_take_open_url(handle_, small, sizeof small), -2);
  EXPECT_EQ(pdruxal_take_open_url(handle_, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "https://example.org/a");
  EXPECT_EQ(pdruxal_take_open_url(handle_, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "MAILTO:someone@example.org");
  EXPECT_EQ(pdruxal_take_open_url(handle_, buffer, sizeof buffer), 0);
  EXPECT_EQ(pdruxal_take_open_url(nullptr, buffer, sizeof buffer), 0);

  for (std::size_t i = 0; i < PDRuxalTez::kOpenUrlQueueLimit + 1; ++i) {
    PDRuxalTez::QueueOpenUrl(session_, ("http://h/" + std::to_string(i)).c_str());
  }
  EXPECT_TRUE(log_.Has(1, "Open-URL queue is full; the oldest request is dropped"));
  EXPECT_EQ(pdruxal_take_open_url(handle_, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "http://h/1");
}

}  // namespace

namespace {

TEST_F(Dialogs, SystemDialogsReachTheLiveSession) {
  const SSystem::HostDialogButton buttons[] = {{SSystem::kHostDialogDefaultButton, 2, "Yes"},
                                               {SSystem::kHostDialogCancelButton, 3, "No"}};
  std::atomic<int> result{-100};
  std::thread game([&] { result = SSystem::GetHostDialogHook()("Caption", "Text", buttons, 2); });
  const std::string json = WaitForRequest();
  EXPECT_NE(json.find("\"title\":\"Caption\""), std::string::npos);
  // 99 matches no button, so the result 3 shows that the cancel mark survives the hook's own
  // button type.
  EXPECT_EQ(pdruxal_answer_dialog(handle_, 99), 0);
  game.join();
  EXPECT_EQ(result.load(), 3);
}

}  // namespace
