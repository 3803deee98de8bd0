// A host destroying the session from the log line an entry of the C interface gives it, before
// the game runs: the entry goes on with a live session and the session goes when it returns.
#include <gtest/gtest.h>

#include <functional>

#include "host/engine_session.h"
#include "host/include/pdruxal.h"
#include "host_test_support.h"

namespace {

struct DestroyingHost {
  pdruxal_session *handle = nullptr;
  bool destroyed = false;
  int lines_after_destroy = 0;

  static void Callback(void *user, int32_t, const char *) {
    auto *host = static_cast<DestroyingHost *>(user);
    if (host->destroyed) {
      ++host->lines_after_destroy;
      return;
    }
    host->destroyed = true;
    pdruxal_destroy(host->handle);
  }
};

TEST(DestroyInCallback, AnEntryWhoseLogLineDestroysTheSessionFinishesOnALiveOneAndTheSessionGoes) {
  // Every entry that pushes input warns the host once the queue is full; some push several
  // records, using the session after the warning came back.
  const struct {
    const char *name;
    std::function<void(pdruxal_session *)> call;
  } rows[] = {
      {"pointer", [](pdruxal_session *s) { pdruxal_pointer(s, 3, 4); }},
      {"input", [](pdruxal_session *s) { pdruxal_input(s, 65, 1); }},
      {"wheel", [](pdruxal_session *s) { pdruxal_wheel(s, 2); }},
      {"text", [](pdruxal_session *s) { pdruxal_text(s, "a"); }},
      {"reset_input", [](pdruxal_session *s) { pdruxal_reset_input(s); }},
      {"command click", [](pdruxal_session *s) { pdruxal_command(s, 0, 0); }},
      {"command skip", [](pdruxal_session *s) { pdruxal_command(s, 1, 1); }},
      {"command right click", [](pdruxal_session *s) { pdruxal_command(s, 2, 0); }},
      {"command wheel", [](pdruxal_session *s) { pdruxal_command(s, 3, 0); }},
      {"command close", [](pdruxal_session *s) { pdruxal_command(s, 4, 0); }},
      {"pause", [](pdruxal_session *s) { pdruxal_set_paused(s, 1); }},
  };
  host_test::Roots roots;
  const pdruxal_config config = roots.Config();
  for (const auto &row : rows) {
    DestroyingHost host;
    host.handle = pdruxal_create(&config, DestroyingHost::Callback, &host);
    ASSERT_NE(host.handle, nullptr) << row.name << ": " << pdruxal_error(nullptr);
    {
      auto *session = PDRuxalTez::EngineSession::FromHandle(host.handle);
      std::lock_guard<std::mutex> lock(session->mutex);
      session->input_queue.resize(PDRuxalTez::kInputQueueLimit);
    }
    row.call(host.handle);
    EXPECT_TRUE(host.destroyed) << row.name;
    EXPECT_EQ(host.lines_after_destroy, 0) << row.name;
    // Gone, not merely forgotten: the next game may be created.
    pdruxal_session *next = pdruxal_create(&config, nullptr, nullptr);
    ASSERT_NE(next, nullptr) << row.name << ": " << pdruxal_error(nullptr);
    pdruxal_destroy(next);
  }
}

}  // namespace
