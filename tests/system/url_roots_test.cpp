#include "system/file/url_roots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_test_support.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"

namespace {

std::vector<std::string> Prefixes() {
  std::vector<std::string> out;
  const SSystem::SVirtualURLOpener &table = SSystem::GetVirtualURLOpener();
  for (uint32_t i = 0; i < table.GetRootCount(); ++i) {
    std::string text;
    for (const wchar_t *p = table.GetRootAt(i).prefix; *p != 0; ++p) text += static_cast<char>(*p);
    out.push_back(text);
  }
  return out;
}

TEST(UrlRoots, SystemStartRegistersAndSystemEndReleases) {
  const std::string root = ruxal_test::MakeTempFolder();
  std::filesystem::create_directories(root + "/s/game");
  std::filesystem::create_directories(root + "/l");
  ruxal_test::WriteFileBytes(root + "/s/game/script.kva", "kva");
  SSystem::SystemPaths paths;
  paths.storage_root = root + "/s";
  paths.local_root = root + "/l";
  ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
  SSystem::Initialize();
  EXPECT_EQ(SSystem::DefaultFileOpener.load(), &SSystem::GetVirtualURLOpener());
  // Without sd, data and disc folders those roots stay unregistered.
  EXPECT_EQ(Prefixes(), (std::vector<std::string>{"assets://", "fragments://", "storage://", "local://"}));
  // The game folder defaults to "game" inside the storage folder; the root's letter case is free.
  SSystem::SFileInterface *file = SSystem::OpenFile(L"STORAGE://game/script.kva", SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), "kva");
  delete file;
  // A missing file under a root falls back to the whole text as a native path, which fails.
  EXPECT_EQ(SSystem::OpenFile(L"local://missing", SSystem::OpenRead), nullptr);
  EXPECT_EQ(SSystem::OpenFile(L"disc://x", SSystem::OpenRead), nullptr);
  ruxal_test::FakeEnvironment environment;
  SSystem::CurrentEnvironment.store(&environment);
  SSystem::Finalize();
  EXPECT_EQ(SSystem::DefaultFileOpener.load(), nullptr);
  EXPECT_EQ(SSystem::CurrentEnvironment.load(), nullptr);
  EXPECT_EQ(SSystem::GetVirtualURLOpener().GetRootCount(), 0u);
  std::filesystem::remove_all(root);
}

}  // namespace
