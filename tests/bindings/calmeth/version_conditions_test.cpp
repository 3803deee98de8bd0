// Update-package conditions as the engine's version downloader evaluates them with the
// evaluator the start-up hooks install: selections by version, packages without or with
// failing conditions, and conditions that never finish.
#include <SDL3/SDL_timer.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "save_root_fixture.h"
#include "sdl3/internal/sdl_clock.h"
#include "system/update/mgl_version_downloader.h"
#include "system/update/version_condition_hooks.h"

namespace CalmethBindingsTest {
namespace {

// A clock that moves 100 ms on every reading.
std::atomic<uint64_t> g_fakeNs{0};
Uint64 SteppingNow() { return g_fakeNs.fetch_add(100 * SDL_NS_PER_MS) + 100 * SDL_NS_PER_MS; }
void SteppingDelay(Uint64 ns) { g_fakeNs.fetch_add(ns); }
const sdl3::ClockSource kSteppingClock = {SteppingNow, SteppingDelay};

std::string Packages(int count, const std::string &condition, const std::string &prefix) {
  std::string list;
  for (int i = 0; i < count; ++i)
    list += "<package condition=\"" + condition + "\" name=\"" + prefix + std::to_string(i) + "\"/>\n";
  return list;
}

class VersionConditions : public SaveRootProgramTest {
 protected:
  VersionConditions() {
    // Only the start-up installation: no machine set up here puts the evaluator back.
    MovenaGL::SetVersionConditionHooks(nullptr);
    Calmeth::InstallEngineHooks();
  }

  std::vector<std::string> Selected(const std::string &packages, int64_t version) {
    const std::string path = Saved("versions.xml");
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<versions>\n" << packages << "</versions>\n";
    MovenaGL::MGLVersionDownloader downloader;
    SSystem::SString wide(path.c_str());
    EXPECT_EQ(downloader.LoadVersionList(wide.GetWideCharArray()), 0);
    SSystem::SPointerArray<SSystem::SXMLDocument> chosen;
    downloader.SelectPackages(chosen, version);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < chosen.GetLength(); ++i) names.push_back(Utf8(chosen[i]->GetAttrString(L"name", L"")));
    return names;
  }
};

TEST_F(VersionConditions, ConditionsSelectByTheRunningVersion) {
  const std::string list =
      "<package condition=\"version &lt; 3\" name=\"old\"/>\n"
      "<package name=\"never\"/>\n"
      "<package condition=\"undefined_name &gt; 1\" name=\"raises\"/>\n"
      "<package condition=\"version &gt;= 2\" name=\"current\"/>\n";
  EXPECT_EQ(Selected(list, 2), (std::vector<std::string>{"old", "current"}));
  EXPECT_EQ(Selected(list, 3), (std::vector<std::string>{"current"}));
}

TEST_F(VersionConditions, AConditionThatDoesNotFinishIsStoppedAndSkipped) {
  const std::string list =
      "<package condition=\"(function () { int n = 0; while (true) { n = n + 1; } return true; })()\" name=\"loops\"/>\n"
      "<package condition=\"version == 5\" name=\"after\"/>\n";
  // The same form that finishes is selected: the loop, not the form, is what gets stopped.
  EXPECT_EQ(Selected("<package condition=\"(function () { int n = 0; while (n &lt; 10) { n = n + 1; } return true; })()\" "
                     "name=\"finishes\"/>\n",
                     5),
            (std::vector<std::string>{"finishes"}));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Selected(list, 5), (std::vector<std::string>{"after"}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// However many conditions the list holds, the selection as a whole stops at its deadline:
// the conditions before it are chosen, the rest count as not holding.
TEST_F(VersionConditions, TheWholeSelectionHasOneDeadline) {
  g_fakeNs = 0;
  sdl3::SetClockSourceForTesting(&kSteppingClock);
  const std::vector<std::string> chosen = Selected(Packages(60, "true", "p"), 1);
  sdl3::SetClockSourceForTesting(nullptr);
  ASSERT_FALSE(chosen.empty());
  EXPECT_LT(chosen.size(), 60u);
  for (size_t i = 0; i < chosen.size(); ++i) EXPECT_EQ(chosen[i], "p" + std::to_string(i));
}

// Looping conditions share one statement budget: past it, even a condition that would hold
// is not run.
TEST_F(VersionConditions, TheWholeSelectionHasOneStatementBudget) {
  const std::string loops =
      Packages(12, "(function () { int n = 0; while (true) { n = n + 1; } return true; })()", "loop");
  EXPECT_EQ(Selected(loops + "<package condition=\"true\" name=\"after\"/>\n", 1), std::vector<std::string>{});
  EXPECT_EQ(Selected(Packages(2, "true", "p"), 1), (std::vector<std::string>{"p0", "p1"}));
}

}  // namespace
}  // namespace CalmethBindingsTest
