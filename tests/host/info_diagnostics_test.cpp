/*
 * Checks what the host's C calls report about a session: the info and diagnostics records, the
 * error text and the flush result. Each test makes its own session on temporary folders, sets a
 * state through the object behind the handle or on disk where it needs one, and compares it with
 * what the C call returns.
 */
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "host/engine_session.h"
#include "host_test_support.h"

using PDRuxalTez::EngineSession;

namespace {

TEST(InfoDiagnostics, DefaultsTextsAndNulls) {
  host_test::Roots roots;
  pdruxal_config c = roots.Config();
  pdruxal_session *h = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EngineSession *s = EngineSession::FromHandle(h);

  pdruxal_info_record info;
  pdruxal_info(h, &info);
  EXPECT_EQ(info.cursorVisible, 1);
  EXPECT_EQ(info.frameRateLimit, 60);
  EXPECT_EQ(info.running, 0);
  EXPECT_EQ(info.dialogPending, 0);
  pdruxal_info(nullptr, &info);
  pdruxal_info(h, nullptr);

  std::string title;
  // One character is three bytes in UTF-8, so the title has 300 bytes; the record keeps 255 of
  // them, which is exactly 85 characters.
  for (int i = 0; i < 100; ++i) title += "あ";
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->title = title;
    s->game_id = "game-1";
    s->renderer_name = "llvmpipe";
  }
  pdruxal_diagnostics_record d;
  pdruxal_diagnostics(h, &d);
  EXPECT_EQ(std::string(d.title).size(), 255u);
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->title = "a" + title;  // byte 255 would split the 85th character
  }
  pdruxal_diagnostics(h, &d);
  // After the one-byte prefix, 84 characters end at byte 253 and the next would need bytes 254 to
  // 256, so the copy stops at 253 rather than keep half a character.
  EXPECT_EQ(std::string(d.title), "a" + title.substr(0, 252));
  EXPECT_STREQ(d.gameId, "game-1");
  EXPECT_STREQ(d.rendererName, "llvmpipe");
  EXPECT_EQ(d.reserved, 0);

  EXPECT_STREQ(pdruxal_version(), "PDRuxalTez 1.0 (RuxalTez-SDL3 8235a2a, SDL 3.4, Android EGL/GLES 3)");
  pdruxal_destroy(h);
}

TEST(InfoDiagnostics, ErrorTextCopyStaysValidUntilTheNextCall) {
  host_test::Roots roots;
  pdruxal_config c = roots.Config();
  pdruxal_session *h = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EngineSession::FromHandle(h)->SetLastError("first");
  const char *first = pdruxal_error(h);
  EngineSession::FromHandle(h)->SetLastError("second");
  EXPECT_STREQ(first, "first");
  EXPECT_STREQ(pdruxal_error(h), "second");
  pdruxal_destroy(h);
}

// Each thread's copy is its own: another thread's call, with another text, leaves it as it was.
TEST(InfoDiagnostics, ErrorTextCopiesOfTwoThreadsAreEachTheirOwn) {
  host_test::Roots roots;
  pdruxal_config c = roots.Config();
  pdruxal_session *h = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EngineSession::FromHandle(h)->SetLastError("first");
  std::promise<void> read, overwritten;
  std::string seen_after;
  std::thread reader([&] {
    const char *mine = pdruxal_error(h);
    read.set_value();
    overwritten.get_future().wait();
    seen_after = mine;
  });
  // The reader must hold its copy before the text changes, and it reads through that pointer only
  // after this thread has fetched the longer text, so a buffer shared by both threads would show
  // up in seen_after.
  read.get_future().wait();
  EngineSession::FromHandle(h)->SetLastError(std::string(200, 'x'));
  EXPECT_EQ(std::string(pdruxal_error(h)), std::string(200, 'x'));
  overwritten.set_value();
  reader.join();
  EXPECT_EQ(seen_after, "first");
  pdruxal_destroy(h);
}

TEST(InfoDiagnostics, FlushNeedsTheSaveFolder) {
  host_test::Roots roots;
  pdruxal_config c = roots.Config();
  pdruxal_session *h = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // Roots makes the save folder but not the savedata folder inside it, and the flush reports
  // failure until that exists.
  EXPECT_EQ(pdruxal_flush(h), -1) << "savedata does not exist yet";
  roots.dir.Sub("save/savedata");
  std::ofstream(roots.save + "/savedata/s1.dat") << "data";
  EXPECT_EQ(pdruxal_flush(h), 0);
  EXPECT_EQ(pdruxal_flush(nullptr), -1);
  pdruxal_destroy(h);
}

}  // namespace
