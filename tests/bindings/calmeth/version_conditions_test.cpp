// Update-package conditions as the engine's version downloader evaluates them with the
// evaluator the start-up hooks install: selections by version, packages without or with
// failing conditions, and conditions that never finish.
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "save_root_fixture.h"
#include "system/update/mgl_version_downloader.h"
#include "system/update/version_condition_hooks.h"

namespace CalmethBindingsTest {
namespace {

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

}  // namespace
}  // namespace CalmethBindingsTest
