// The session's start-up reading the game folder's launch configuration through the launcher:
// the built-in discovery with a game runner double that only records what it was given.
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/engine_services.h"
#include "host/engine_session.h"
#include "host_test_support.h"
#include "launcher/game_launch_config.h"

using PDRuxalTez::EngineSession;
using PDRuxalTez::LaunchConfig;

namespace {

// The configuration the game runner received; written on the script thread, read after the
// SDL thread has finished.
std::optional<LaunchConfig> g_received;

// Takes the place of the game runner. It copies the configuration so that the test can read it
// after the call has returned, and its 0 is the exit code the session then reports.
int RecordRun(const wchar_t *, const LaunchConfig *config) {
  if (config != nullptr) g_received = *config;
  return 0;
}

// The temporary stream is closed at the end of the statement, so the file is complete before a
// session reads it. The parent folder has to exist already.
void WriteFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Fixture for one session at a time on the folder in roots_. A test writes the configuration file,
// calls Start, waits for the SDL thread to finish and only then looks at g_received, the log and
// the diagnostics.
class SessionLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    g_received.reset();
    // Starts from the default services and swaps only the runner, so discovery is the real one.
    // The table is a member because it is installed by pointer and has to last until TearDown
    // takes it out again.
    services_ = PDRuxalTez::DefaultEngineServices();
    services_.run_game = RecordRun;
    PDRuxalTez::SetEngineServices(&services_);
  }
  void TearDown() override {
    // The session goes first, while the services it was started with are still installed.
    if (handle_) pdruxal_destroy(handle_);
    PDRuxalTez::SetEngineServices(nullptr);
  }
  // Starts a session on the game folder; the result of pdruxal_start.
  int Start(const char *config_name = nullptr) {
    pdruxal_config config = roots_.Config();
    config.config_name = config_name;
    config.canvas_width = 64;
    config.canvas_height = 48;
    handle_ = pdruxal_create(&config, host_test::LogCapture::Callback, &log_);
    if (handle_ == nullptr) {
      // -2 is told apart from the -1 of a failed pdruxal_start. After such a failure handle_ is
      // kept, so the test can still read its error text and TearDown destroys it.
      ADD_FAILURE() << pdruxal_error(nullptr);
      return -2;
    }
    session_ = EngineSession::FromHandle(handle_);
    return pdruxal_start(handle_);
  }
  // Needs the session_ that Start sets. The lock is dropped before each yield, or the session's
  // threads could not take the mutex to report that they are done.
  void WaitUntilFinished() {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(session_->mutex);
        if (session_->sdl_thread_finished) return;
      }
      std::this_thread::yield();
    }
  }
  pdruxal_diagnostics_record Diagnostics() {
    pdruxal_diagnostics_record d;
    pdruxal_diagnostics(handle_, &d);
    return d;
  }

  PDRuxalTez::EngineServices services_{};
  host_test::Roots roots_;
  host_test::LogCapture log_;
  pdruxal_session *handle_ = nullptr;
  EngineSession *session_ = nullptr;
};

TEST_F(SessionLaunch, DiscoveredTextsReachDiagnosticsLogAndTheGameRunner) {
  WriteFile(roots_.game + "/ruxal-launcher.xml",
            "<lindrel src=\"data/start.vkx\" id=\"demo_game\" profile=\"kestrin-vantle-r18\">"
            "<save_dir path=\"storage://game/savedata\"/>"
            "<cursor file=\"arrow.cur\"/>"
            "<display caption=\"Demo Title\" width=\"640\" height=\"480\"/>"
            "</lindrel>");
  ASSERT_EQ(Start(), 0) << pdruxal_error(handle_);
  WaitUntilFinished();

  const pdruxal_diagnostics_record d = Diagnostics();
  EXPECT_STREQ(d.title, "Demo Title");
  EXPECT_STREQ(d.gameId, "demo_game");
  EXPECT_STREQ(d.entryScript, "data/start.vkx");
  EXPECT_STREQ(d.configSource, "ruxal-launcher.xml");
  EXPECT_STREQ(d.compatibilityProfile, "kestrin-vantle-r18");
  EXPECT_EQ(d.exitCode, 0);

  EXPECT_TRUE(log_.Has(0, "Game: Demo Title; id=demo_game; entry=data/start.vkx; source=ruxal-launcher.xml"));
  const std::string cursor_notice = "Launch configuration <cursor> ignored; Pondrel shows its own pointer";
  EXPECT_TRUE(log_.Has(1, cursor_notice)) << "the launcher's notices are logged as warnings";

  // The runner gets the environment text and, for itself, the launcher's whole record.
  ASSERT_TRUE(g_received.has_value());
  EXPECT_EQ(g_received->entry_script, "data/start.vkx");
  EXPECT_EQ(g_received->warnings, std::vector<std::string>{cursor_notice});
  const std::string &xml = g_received->launch_xml;
  // The runner's text is not the file as written: the root was <lindrel> there and is <script>
  // here, with the id carried over.
  EXPECT_NE(xml.find("<script id=\"demo_game\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<display caption=\"Demo Title\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<save_dir path=\"local://savedata\"/>"), std::string::npos) << "edited by the session: " << xml;
  // The record is held without its type, so this cast has to name the very type the launcher
  // stored.
  const auto *native = static_cast<const ruxal::launcher::GameLaunchConfig *>(g_received->native.get());
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(native->has_explicit_game_id);
  EXPECT_EQ(native->title, "Demo Title");
  EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
}

TEST_F(SessionLaunch, WithoutCaptionOrIdTheFolderNameAndADerivedIdAreShown) {
  // No id, caption or profile is given. The title falls back to the last part of the folder's
  // path, "game", and the profile stays empty. The derived id is only required not to be empty,
  // which leaves its form open.
  WriteFile(roots_.game + "/ruxal-launcher.xml", "<script src=\"script.vkx\"/>");
  ASSERT_EQ(Start(), 0) << pdruxal_error(handle_);
  WaitUntilFinished();
  const pdruxal_diagnostics_record d = Diagnostics();
  EXPECT_STREQ(d.title, "game");
  EXPECT_STRNE(d.gameId, "");
  EXPECT_STREQ(d.compatibilityProfile, "");
  EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
}

// Each row: the files of the game folder, the configuration name, the text start-up fails with.
struct FailureCase {
  const char *name;
  std::vector<std::pair<std::string, std::string>> files;
  const char *config_name;
  // Compared as a prefix of the real text, since the message may go on with details such as the
  // path after "directory: ".
  std::string error;
};

TEST_F(SessionLaunch, ALaunchFailureEndsTheStartWithTheLaunchersText) {
  const std::vector<FailureCase> cases = {
      {"no configuration",
       {{"readme.txt", "nothing to run"}},
       nullptr,
       "No launch configuration found. Supply ruxal-launcher.xml, lindrel.xml, or the original Windows "
       "EXE containing IDR_PERIAN alongside game resources."},
      {"not a launch document", {{"ruxal-launcher.xml", "<game src=\"script.vkx\"/>"}}, nullptr,
       "Unsupported launch document; expected <script> or <lindrel>"},
      {"named file outside the folder",
       {{"ruxal-launcher.xml", "<script src=\"script.vkx\"/>"}},
       "../elsewhere.xml",
       "Configuration path escapes the selected game directory: "},
  };
  for (const FailureCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row has its own folders and handle, and the fixture's handle_ stays null. The row
    // therefore has to destroy its session itself, or the create in the next row would be refused.
    host_test::Roots roots;
    for (const auto &[file, text] : c.files) WriteFile(roots.game + "/" + file, text);
    pdruxal_config config = roots.Config();
    config.config_name = c.config_name;
    host_test::LogCapture log;
    pdruxal_session *handle = pdruxal_create(&config, host_test::LogCapture::Callback, &log);
    ASSERT_NE(handle, nullptr) << pdruxal_error(nullptr);
    EngineSession *session = EngineSession::FromHandle(handle);

    // Creation succeeds and the start fails, because the launch configuration is read only in
    // pdruxal_start. The same text must then show up in the handle's error, the log at level 2 and
    // the diagnostics.
    EXPECT_EQ(pdruxal_start(handle), -1);
    const std::string error = pdruxal_error(handle);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    {
      std::lock_guard<std::mutex> lock(session->mutex);
      EXPECT_EQ(session->start_state, -1);
    }
    EXPECT_TRUE(log.Has(2, error));
    EXPECT_TRUE(session->stopped_with_error.load());
    pdruxal_info_record info;
    pdruxal_info(handle, &info);
    EXPECT_EQ(info.exitCode, -1);
    EXPECT_EQ(info.running, 0);
    pdruxal_diagnostics_record d;
    pdruxal_diagnostics(handle, &d);
    EXPECT_EQ(std::string(d.lastError), error);
    EXPECT_STREQ(d.title, "") << "no game identity without a configuration";
    EXPECT_FALSE(g_received.has_value()) << "the game runner never starts";
    // Shutting down after a failed start still succeeds.
    EXPECT_EQ(pdruxal_shutdown(handle, 5000), 0);
    pdruxal_destroy(handle);
  }
}

TEST_F(SessionLaunch, ANamedConfigurationIsTheOneRead) {
  // The two files differ in caption and script, so the title shows which one was read.
  WriteFile(roots_.game + "/ruxal-launcher.xml", "<script src=\"script.vkx\"><display caption=\"Default\"/></script>");
  roots_.dir.Sub("game/alt");
  WriteFile(roots_.game + "/alt/other.xml",
            "<script src=\"other.vkx\"><display caption=\"Chosen\"/></script>");
  const std::string absolute = roots_.game + "/alt/other.xml";
  // A relative name is taken from the game folder, and an absolute one is accepted too when it
  // points inside that folder.
  for (const std::string &name : {std::string("alt/other.xml"), absolute}) {
    SCOPED_TRACE(name);
    // Cleared for each pass, so that a record from the previous session cannot be left over.
    g_received.reset();
    ASSERT_EQ(Start(name.c_str()), 0) << pdruxal_error(handle_);
    WaitUntilFinished();
    const pdruxal_diagnostics_record d = Diagnostics();
    EXPECT_STREQ(d.title, "Chosen");
    EXPECT_STREQ(d.entryScript, "other.vkx");
    EXPECT_STREQ(d.configSource, "other.xml") << "a file name, never a folder";
    EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
    pdruxal_destroy(handle_);
    // Start overwrites handle_, so the old session is destroyed first. Nulling it keeps TearDown
    // from destroying it again if the next create fails.
    handle_ = nullptr;
  }

  // A named file that is missing is not replaced by the folder's own configuration.
  g_received.reset();
  // This handle is left for TearDown to destroy.
  EXPECT_EQ(Start("missing.xml"), -1);
  EXPECT_STRNE(pdruxal_error(handle_), "");
  EXPECT_STREQ(Diagnostics().title, "");
  EXPECT_FALSE(g_received.has_value());
}

}  // namespace
