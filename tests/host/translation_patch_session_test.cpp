// The session's start-up loading the game folder's translation patch: what the host's log
// shows, what the game's texts look up while it runs, and the tables emptied when it ends.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/engine_services.h"
#include "host/engine_session.h"
#include "host_test_support.h"
#include "bindings/lindrel/objects/translation/translation_tables.h"

namespace {

// What the game saw of the installed patch; written on the script thread, read after the SDL
// thread has finished.
std::optional<std::wstring> g_patchSessionLookup;

int PatchSessionRun(const wchar_t *, const PDRuxalTez::LaunchConfig *) {
  g_patchSessionLookup = BVSTranslation::LookupTranslation(L"\\right:おはよう");
  return 0;
}

TEST(TranslationPatchSession, PatchIsLoggedUsedWhileTheGameRunsAndClearedAfter) {
  g_patchSessionLookup.reset();
  PDRuxalTez::EngineServices services = PDRuxalTez::DefaultEngineServices();
  services.run_game = PatchSessionRun;
  PDRuxalTez::SetEngineServices(&services);

  host_test::Roots roots;
  host_test::LogCapture log;
  std::ofstream(roots.game + "/ruxal-launcher.xml", std::ios::binary)
      << "<script src=\"game.vkx\"/>";
  // The Python writer's patch, and a file that is no patch at all.
  std::filesystem::copy_file(std::string(RUXAL_FIXTURE_DIR) + "/translation/patch_stored.acr",
                             roots.game + "/game.acr");
  std::ofstream(roots.game + "/broken.acr", std::ios::binary) << "short";

  pdruxal_config config = roots.Config();
  config.canvas_width = 64;
  config.canvas_height = 48;
  pdruxal_session *handle = pdruxal_create(&config, host_test::LogCapture::Callback, &log);
  ASSERT_NE(handle, nullptr) << pdruxal_error(nullptr);
  PDRuxalTez::EngineSession *session = PDRuxalTez::EngineSession::FromHandle(handle);
  ASSERT_EQ(pdruxal_start(handle), 0) << pdruxal_error(handle);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(session->mutex);
      if (session->sdl_thread_finished) break;
    }
    std::this_thread::yield();
  }
  EXPECT_TRUE(log.Has(0, "Accelerator translation patch active: game.acr (5 entries)"));
  EXPECT_TRUE(log.Has(1, "Skipped Accelerator patch file broken.acr: invalid ACR file size"));
  EXPECT_EQ(g_patchSessionLookup, std::optional<std::wstring>(L"\\right:Good morning"));
  EXPECT_EQ(BVSTranslation::LookupTranslation(L"おはよう"), std::nullopt);
  EXPECT_EQ(pdruxal_shutdown(handle, 5000), 0);
  pdruxal_destroy(handle);
  PDRuxalTez::SetEngineServices(nullptr);
}

}  // namespace
