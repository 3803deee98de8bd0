// The engine file system of Sorvath scripts, through a real environment's mount table.
#include "bindings/sorvath/hosting/engine_file_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "system/environment/s_environment.h"
#include "system/file/s_file_opener.h"

namespace sorvath_hosting_test {
namespace {

// Checks that a directory listing keeps a mounted opener alive until it ends, even when another
// thread unmounts it on the way. The opener removes itself from the environment during the folder
// step, and the file step then records whether its destructor has already run. These flags are
// globals because they must be readable after the opener is gone.
std::atomic<bool> gOpenerDestroyed{false};
std::atomic<bool> gListedAfterDestruction{false};

// A mounted archive that another script thread unmounts while a listing is half-way through
// it: between the folders and the files.
class UnmountedWhileListedOpener : public SSystem::SFileOpener {
 public:
  SSystem::SEnvironment *environment = nullptr;
  ~UnmountedWhileListedOpener() override { gOpenerDestroyed = true; }

  SSystem::SFileInterface *OpenFile(const wchar_t *, uint64_t) override { return nullptr; }
  bool IsExisting(const wchar_t *) override { return true; }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override { return 1; }
  void EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *) override {
    directories.AddCopy(SSystem::SString(L"bgm"));
    // Joining at once makes the order certain: the unmount has finished before the file step
    // starts. It also means that RemoveOpener must not wait for the running listing, or neither
    // would ever end.
    std::thread([this] { environment->RemoveOpener(L"patch.arc"); }).join();
  }
  void EnumerateFiles(SSystem::SStringArray &files, const wchar_t *) override {
    if (gOpenerDestroyed) gListedAfterDestruction = true;
    files.AddCopy(SSystem::SString(name_));  // reads the opener after the unmount
  }

 private:
  const wchar_t *name_ = L"title.png";
};

std::string Utf8(const Sorvath::LString &text) {
  std::string out;
  text.ToUtf8(out);
  return out;
}

TEST(EngineFileSystemMounts, AListingFinishesThroughAMountRemovedHalfWay) {
  SSystem::SEnvironment environment;
  auto *opener = new UnmountedWhileListedOpener();
  opener->environment = &environment;
  environment.AddOpener(opener, L"patch.arc", nullptr);
  // The script file system reaches the mounts through this global, so it is set for the listing
  // and cleared before the local environment is destroyed.
  SSystem::CurrentEnvironment.store(&environment);
  std::vector<Sorvath::LString> names;
  Sorvath::LEngineFileSystem::Instance().ListFiles(names, U"image");
  SSystem::CurrentEnvironment.store(nullptr);
  EXPECT_FALSE(gListedAfterDestruction) << "the opener was freed while the listing still used it";
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(Utf8(names[0]), "bgm");
  EXPECT_EQ(Utf8(names[1]), "title.png");
  // The mount is gone from the table although both of its names were listed.
  EXPECT_EQ(environment.FindOpener(L"patch.arc"), -1);
  EXPECT_TRUE(gOpenerDestroyed) << "the listing's handle was the last share of the removed opener";
}

}  // namespace
}  // namespace sorvath_hosting_test
