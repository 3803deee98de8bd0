/*
 * Checks how MessageBox turns a type number into buttons, passes UTF-8 texts to the host dialog
 * hook and gives back the chosen id. RecordingHost stores what it was offered in globals and
 * answers with g_answer, which a test sets before the call. The remaining cases cover a host that
 * is absent, throws or gives no answer, and the release of the system lock while the dialog is
 * open.
 */
#include "system/platform/message_box.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "system/platform/host_dialog.h"
#include "system/thread/system_locks.h"

namespace {

using namespace SSystem;

// Owns its label, so the buttons can be compared after MessageBox has returned.
struct SeenButton {
  uint32_t flags;
  int32_t id;
  std::string label;
};

int g_calls = 0;
std::string g_caption, g_message;
std::vector<SeenButton> g_buttons;
int32_t g_answer = 0;
// Holds -1 until a host call tries the lock, then the result of that try, where 0 means it was
// taken.
int32_t g_other_thread_lock = -1;

int32_t RecordingHost(const char *caption, const char *message, const HostDialogButton *buttons,
                      uint32_t count) {
  ++g_calls;
  g_caption = caption;
  g_message = message;
  g_buttons.clear();
  for (uint32_t i = 0; i < count; ++i) g_buttons.push_back({buttons[i].flags, buttons[i].id, buttons[i].label});
  // The try needs a thread of its own because the lock is recursive: the calling thread would get
  // it even while still holding it. Joining first makes the result readable once the box returns.
  if (SystemLock) {
    // While the host answers, other threads may take the system lock.
    std::thread([] {
      g_other_thread_lock = SystemLock->Lock(0);
      if (g_other_thread_lock == 0) SystemLock->Unlock();
    }).join();
  }
  return g_answer;
}

// The exception must not escape MessageBox, which treats it like an unanswered box.
int32_t ThrowingHost(const char *, const char *, const HostDialogButton *, uint32_t) {
  throw std::runtime_error("host gone");
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = 0;
    g_answer = 0;
    g_other_thread_lock = -1;
    SetHostDialogHook(RecordingHost);
  }
  void TearDown() override { SetHostDialogHook(nullptr); }
};

TEST_F(MessageBoxTest, UnknownTypeNeverReachesTheHost) {
  // Types run from 0 to 5, so 6 is the first one refused.
  EXPECT_EQ(MessageBox(L"m", L"c", 6), -1);
  EXPECT_EQ(g_calls, 0);
}

TEST_F(MessageBoxTest, OffersEachTypesButtons) {
  struct Row {
    uint32_t type;
    std::vector<SeenButton> buttons;
  } rows[] = {
      {0, {{3, 0, "OK"}}},
      {1, {{1, 0, "OK"}, {2, 1, "Cancel"}}},
      {2, {{1, 2, "Yes"}, {2, 3, "No"}}},
      {3, {{1, 2, "Yes"}, {0, 3, "No"}, {2, 1, "Cancel"}}},
      {4, {{1, 4, "Retry"}, {2, 1, "Cancel"}}},
      {5, {{2, 5, "Abort"}, {1, 4, "Retry"}, {0, 6, "Ignore"}}},
  };
  for (const Row &row : rows) {
    // Answering with the last button makes the expected result differ between types, for example 1
    // for type 3 and 6 for type 5.
    g_answer = row.buttons.back().id;
    EXPECT_EQ(MessageBox(L"Question?", L"Title", row.type), g_answer) << row.type;
    ASSERT_EQ(g_buttons.size(), row.buttons.size()) << row.type;
    for (size_t i = 0; i < row.buttons.size(); ++i) {
      EXPECT_EQ(g_buttons[i].flags, row.buttons[i].flags) << row.type << " " << i;
      EXPECT_EQ(g_buttons[i].id, row.buttons[i].id) << row.type << " " << i;
      EXPECT_EQ(g_buttons[i].label, row.buttons[i].label) << row.type << " " << i;
    }
  }
}

TEST_F(MessageBoxTest, PassesTextsAsUtf8WithTheDefaultCaption) {
  // The first six characters take three bytes each in UTF-8. The last lies above U+FFFF and takes
  // four.
  MessageBox(L"\u4fdd\u5b58\u3057\u307e\u3059\u304b\U0001F600", nullptr, 0);
  EXPECT_EQ(g_caption, "RuxalTez Launcher");
  EXPECT_EQ(g_message, "\xE4\xBF\x9D\xE5\xAD\x98\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\xE3\x81\x8B"
            "\xF0\x9F\x98\x80");
}

TEST_F(MessageBoxTest, AnUnansweredBoxGivesItsDismissButton) {
  g_answer = -1;  // the session is stopping
  // These are the ids of the buttons whose flags contain 2 in the table above: type 2 gives No
  // (3), type 5 gives Abort (5).
  const int32_t expected[6] = {0, 1, 3, 1, 1, 5};
  for (uint32_t type = 0; type < 6; ++type) {
    EXPECT_EQ(MessageBox(L"m", L"c", type), expected[type]) << type;
  }
  // With no hook set the result is the same as for an unanswered box.
  SetHostDialogHook(nullptr);
  EXPECT_EQ(MessageBox(L"m", L"c", 3), 1);
  EXPECT_EQ(MessageBox(L"m", L"c", 2), 3);
  SetHostDialogHook(ThrowingHost);
  EXPECT_EQ(MessageBox(L"m", L"c", 1), 1);
}

TEST_F(MessageBoxTest, DropsTheSystemLockWhileTheHostAnswers) {
  CreateSystemLocks();
  // Three levels show that the full depth is released and then restored; a single level left would
  // make the other thread's try fail.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(SystemLock->Lock(-1), 0);
  g_answer = 2;
  EXPECT_EQ(MessageBox(L"m", L"c", 2), 2);
  EXPECT_EQ(g_other_thread_lock, 0);
  EXPECT_EQ(SystemLock->GetLockCount(), 3);
  EXPECT_EQ(SystemLock->GetHolderCount(), 1);
  for (int i = 0; i < 3; ++i) SystemLock->Unlock();
  // Without the lock held nothing is dropped or restored.
  EXPECT_EQ(MessageBox(L"m", L"c", 0), 2);
  EXPECT_EQ(SystemLock->GetLockCount(), 0);
  DestroySystemLocks();
}

}  // namespace
