#include "system/file/file_confinement.h"

#include <SDL3/SDL_error.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "configuration_documents.h"
#include "file_test_support.h"
#include "system/environment/s_environment.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "tests/support/link_shapes.h"

namespace {

using SSystem::SXMLDocument;
namespace fs = std::filesystem;

// Every way a game-chosen path could leave the host's folders, each refused. The folders:
// storage, local, a separate game folder, the install disc and the packaged assets, with a
// secret file in a folder beside them that no route may read or write.
class ConfinementTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = ruxal_test::MakeTempFolder();
    for (const char *folder : {"storage", "local", "game", "disc", "assets/fonts", "outside"}) {
      fs::create_directories(root_ + "/" + folder);
    }
    ruxal_test::WriteFileBytes(Outside("secret.txt"), "secret");
    ruxal_test::WriteFileBytes(root_ + "/local/a.txt", "a");
    ruxal_test::WriteTestDocument(root_ + "/assets/list.xml", [](SXMLDocument &document) {
      SXMLDocument *fragment = document.AddElement(L"fragments")->AddElement(L"fragment");
      fragment->SetAttrString(L"file", L"../outside/secret.txt");
      fragment->SetAttrString(L"size", L"6");
    });
    fs::create_directory_symlink(root_ + "/outside", root_ + "/game/link");
    fs::create_directory_symlink(root_ + "/outside", root_ + "/local/link");
    fs::create_directory_symlink(root_ + "/outside", root_ + "/assets/link");
    SSystem::SystemPaths paths;
    paths.storage_root = root_ + "/storage";
    paths.local_root = root_ + "/local";
    paths.game_root = root_ + "/game";
    paths.disc_root = root_ + "/disc";
    paths.assets_root = root_ + "/assets";
    ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
    SSystem::RegisterURLRoots();
  }
  void TearDown() override {
    SSystem::CurrentEnvironment.store(nullptr);
    SSystem::ReleaseURLRoots();
    fs::remove_all(root_);
  }
  std::string Outside(const std::string &name) const { return root_ + "/outside/" + name; }
  std::wstring WOutside(const std::string &name) const { return ruxal_test::W(Outside(name)); }
  std::wstring WRoot(const std::string &name) const { return ruxal_test::W(root_ + "/" + name); }
  // True when opening gives nothing (the file, if any, is destroyed).
  static bool Refused(SSystem::SFileInterface *file) {
    delete file;
    return file == nullptr;
  }
  bool OutsideUntouched() const {
    return ruxal_test::ReadFileBytes(Outside("secret.txt")) == "secret" &&
           std::distance(fs::directory_iterator(root_ + "/outside"), fs::directory_iterator()) == 2;  // secret.txt, dyn.xml
  }
  static std::unique_ptr<SXMLDocument> Config(const std::function<void(SXMLDocument &)> &fill) {
    auto document = std::make_unique<SXMLDocument>();
    fill(*document->AddElement(L"script"));
    return document;
  }

  std::string root_;
};

TEST_F(ConfinementTest, EveryEscapeRouteIsRefused) {
  SSystem::SFileOpener *process = SSystem::DefaultFileOpener.load();
  ASSERT_NE(process, nullptr);
  const std::wstring secret = WOutside("secret.txt");
  // A dynamic environment document outside every root: read, it would list one archive.
  ruxal_test::WriteTestDocument(Outside("dyn.xml"), [](SXMLDocument &document) {
    SXMLDocument *archive = document.AddElement(L"lindrel")->AddElement(L"archive");
    archive->SetAttrString(L"id", L"outside");
    archive->SetAttrString(L"path", L"outside.kva");
    archive->SetAttrString(L"load_dynamic", L"true");
    archive->SetAttrString(L"download", L"outside.xml");
  });

  struct Route {
    const char *name;
    std::function<bool()> refused;
  };
  const Route routes[] = {
      {"native path outside every root (virtual opener fallback)",
       [&] { return Refused(SSystem::OpenFile(secret.c_str(), SSystem::OpenRead)); }},
      {"native path with backslashes and parent segments",
       [&] {
         return Refused(SSystem::OpenFile(WRoot("local\\..\\outside\\secret.txt").c_str(), SSystem::OpenRead));
       }},
      {"unregistered URL root read as a native path",
       [&] { return Refused(process->OpenFile(L"sd://secret.txt", SSystem::OpenRead)); }},
      {"root refusal retried as a native path",
       [&] { return Refused(process->OpenFile(L"storage://../outside/secret.txt", SSystem::OpenRead)); }},
      {"open chain's plain file without environment or default opener",
       [&] {
         SSystem::DefaultFileOpener.store(nullptr);
         const bool refused = Refused(SSystem::OpenFile(secret.c_str(), SSystem::OpenRead));
         SSystem::DefaultFileOpener.store(process);
         return refused;
       }},
      {"environment's last-resort plain file",
       [&] {
         SSystem::SEnvironment environment;
         SSystem::DefaultFileOpener.store(nullptr);
         const bool refused = Refused(environment.OpenFile(secret.c_str(), SSystem::OpenRead));
         SSystem::DefaultFileOpener.store(process);
         return refused && Refused(environment.OpenFile(secret.c_str(), SSystem::OpenRead));
       }},
      {"accept_other_dir: writing a rooted path outside",
       [&] {
         SSystem::SEnvironment environment;
         environment.ReadConfiguration(*Config([](SXMLDocument &root) {
           SXMLDocument *save = root.AddElement(L"save_dir");
           save->SetAttrString(L"path", L"local://save");
           save->SetAttrString(L"accept_other_dir", L"true");
         }));
         SSystem::CurrentEnvironment.store(&environment);
         // The process refuses the rooted path; the save directory may take it, below itself.
         delete SSystem::OpenFile(WOutside("new.txt").c_str(), 0x85);
         delete environment.OpenFile(WOutside("new.txt").c_str(), 0x85);
         SSystem::CurrentEnvironment.store(nullptr);
         return !fs::exists(Outside("new.txt"));
       }},
      {"save_dir under no root",
       [&] {
         SSystem::SEnvironment environment;
         environment.ReadConfiguration(*Config([&](SXMLDocument &root) {
           root.AddElement(L"save_dir")->SetAttrString(L"path", WOutside("save").c_str());
         }));
         return !fs::exists(Outside("save")) && Refused(environment.OpenFile(L"x.dat", 0x85));
       }},
      {"file storage section under no root",
       [&] {
         SSystem::SEnvironment environment;
         environment.ReadConfiguration(*Config([&](SXMLDocument &root) {
           root.AddElement(L"save_dir")->SetAttrString(L"path", L"local://save");
           root.AddElement(L"file")->SetAttrString(L"path", WRoot("outside").c_str());
         }));
         return Refused(environment.OpenFile(L"secret.txt", SSystem::OpenRead));
       }},
      {"dynamic environment document outside the roots",
       [&] {
         SSystem::SEnvironment environment;
         environment.ReadConfiguration(*Config([&](SXMLDocument &root) {
           root.SetAttrString(L"dynamic_env", WOutside("dyn.xml").c_str());
           root.AddElement(L"save_dir")->SetAttrString(L"path", L"local://save");
         }));
         return environment.GetDynamicArchives().empty();
       }},
      {"symbolic link in the game folder leading out",
       [&] { return Refused(SSystem::OpenFile(L"storage://game/link/secret.txt", SSystem::OpenRead)); }},
      {"symbolic link in a writable root leading out",
       [&] {
         return Refused(SSystem::OpenFile(L"local://link/secret.txt", SSystem::OpenRead)) &&
                Refused(SSystem::OpenFile(L"local://link/new.txt", 0x85));
       }},
      {"symbolic link among the packaged assets leading out",
       [&] { return Refused(SSystem::OpenFile(L"assets://link/secret.txt", SSystem::OpenRead)); }},
      {"writing into the game folder by native path",
       [&] { return Refused(SSystem::OpenFile(WRoot("game/x.txt").c_str(), 0x85)) && !fs::exists(root_ + "/game/x.txt"); }},
      {"writing into the game folder through storage://game",
       [&] {
         return Refused(SSystem::OpenFile(L"storage://game/x.txt", 0x85)) &&
                std::string(SDL_GetError()) == "The game folder is read-only";
       }},
      {"parent segments under the storage root",
       [&] {
         return Refused(process->OpenFile(L"storage://save/../x", SSystem::OpenRead)) &&
                std::string(SDL_GetError()) == "Storage paths must stay within their configured root";
       }},
      {"parent, drive and URL segments under an offset root",
       [&] {
         return Refused(SSystem::OpenFile(L"local://../outside/secret.txt", SSystem::OpenRead)) &&
                Refused(SSystem::OpenFile(L"local://a/..", SSystem::OpenRead)) &&
                Refused(SSystem::OpenFile(L"local://C:x", SSystem::OpenRead)) &&
                Refused(SSystem::OpenFile(L"local://assets://x", SSystem::OpenRead));
       }},
      {"parent segments among the packaged assets",
       [&] {
         return Refused(SSystem::OpenFile(L"assets://fonts/../x", SSystem::OpenRead)) &&
                std::string(SDL_GetError()) == "Asset paths must stay within their configured root";
       }},
      {"a folder beside a root whose name begins with the root's",
       [&] {
         fs::create_directories(root_ + "/localx");
         ruxal_test::WriteFileBytes(root_ + "/localx/s.txt", "s");
         return Refused(SSystem::OpenFile(WRoot("localx/s.txt").c_str(), SSystem::OpenRead)) &&
                Refused(SSystem::OpenFile(WRoot("localx/new.txt").c_str(), 0x85)) &&
                !fs::exists(root_ + "/localx/new.txt");
       }},
      {"creating in the game folder without the write flag",
       [&] {
         return Refused(SSystem::OpenFile(WRoot("game/c.txt").c_str(), SSystem::OpenCreate | SSystem::OpenRead)) &&
                !fs::exists(root_ + "/game/c.txt");
       }},
      {"writing to the install disc",
       [&] { return Refused(SSystem::OpenFile(L"disc://x", 0x85)) && !fs::exists(root_ + "/disc/x"); }},
      {"a file opening paths relative to itself",
       [&] {
         SSystem::SFileInterface *file = SSystem::OpenFile(L"local://a.txt", SSystem::OpenRead);
         if (file == nullptr) return false;
         const bool refused = Refused(file->OpenFile(L"../outside/secret.txt", SSystem::OpenRead)) &&
                              Refused(file->OpenFile(secret.c_str(), SSystem::OpenRead));
         delete file;
         return refused;
       }},
      {"a fragment list naming a file outside",
       [&] { return Refused(SSystem::OpenFile(L"fragments://list.xml", SSystem::OpenRead)); }},
      {"native delete, rename, directory creation and listing outside",
       [&] {
         SSystem::SStringArray names;
         process->EnumerateFiles(names, WRoot("outside").c_str());
         return process->DeleteFile(secret.c_str()) != 0 &&
                process->CreateDirectory(WOutside("made").c_str(), 0) != 0 &&
                process->RenameFile(WRoot("local/a.txt").c_str(), WOutside("moved.txt").c_str()) != 0 &&
                names.GetLength() == 0;
       }},
  };
  for (const Route &route : routes) {
    EXPECT_TRUE(route.refused()) << route.name;
    EXPECT_TRUE(OutsideUntouched()) << route.name;
  }
  // The folders themselves stay usable.
  SSystem::SFileInterface *file = SSystem::OpenFile(L"local://b.txt", 0x85);
  ASSERT_NE(file, nullptr);
  delete file;
  EXPECT_TRUE(fs::exists(root_ + "/local/b.txt"));
}

// A link in a writable root leads no write out of it, whatever its shape and whichever open a
// route makes (a new file, a file opened for reading and writing, one with its folders made);
// a link to a file inside the root still writes that file.
TEST(WriteConfinement, NoLinkLeadsAWriteOutOfItsRoot) {
  const fs::path root = ruxal_test::MakeTempFolder();
  const fs::path storage = root / "storage";
  const fs::path outside = root / "outside";
  ruxal_test::MakeLinkShapes(storage, outside);
  ruxal_test::WriteFileBytes(storage / "inside.txt", "old");
  fs::create_symlink("inside.txt", storage / "to_inside");
  SSystem::SystemPaths paths;
  paths.storage_root = storage.string();
  paths.local_root = (root / "local").string();
  paths.game_root = (root / "game").string();
  fs::create_directories(paths.local_root);
  fs::create_directories(paths.game_root);
  ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
  SSystem::RegisterURLRoots();
  const struct {
    const char *name;
    uint64_t flags;
  } opens[] = {{"created", 0x85}, {"read and written", 0x06}, {"created with its folders", 0x87}};
  for (const ruxal_test::LinkShape &shape : ruxal_test::LinkShapes()) {
    for (const auto &open : opens) {
      for (const std::wstring &path : {L"storage://" + ruxal_test::W(shape.written),
                                       ruxal_test::W((storage / shape.written).string())}) {
        ruxal_test::RenewSecondName(storage, outside);
        ruxal_test::LinkSwapAtOpen swap(outside);
        SSystem::SFileInterface *file = SSystem::OpenFile(path.c_str(), open.flags);
        if (file != nullptr) file->Write("x", 1);
        delete file;
        EXPECT_TRUE(ruxal_test::OutsideUntouched(outside)) << shape.name << ", " << open.name;
        if (std::string(shape.written) == "late.txt") {
          EXPECT_TRUE(swap.HasFired()) << open.name;
          fs::remove(storage / "late.txt");
        }
      }
    }
  }
  SSystem::SFileInterface *file = SSystem::OpenFile(L"storage://to_inside", 0x85);
  ASSERT_NE(file, nullptr);
  file->Write("new", 3);
  delete file;
  EXPECT_EQ(ruxal_test::ReadFileBytes(storage / "inside.txt"), "new");
  EXPECT_TRUE(fs::is_symlink(storage / "to_inside"));
  SSystem::ReleaseURLRoots();
  fs::remove_all(root);
}

// A file in a writable root with a second name (a hard link to a file outside) is not opened,
// to read or to write, by any route; in the read-only game folder a second name is the host's
// and reads; a file with its one name reads anywhere.
TEST(SecondNames, AreRefusedInWritableRootsOnly) {
  const fs::path root = ruxal_test::MakeTempFolder();
  const fs::path outside = root / "outside";
  fs::create_directories(outside);
  ruxal_test::WriteFileBytes(outside / "secret.txt", "secret");
  SSystem::SystemPaths paths;
  paths.storage_root = (root / "storage").string();
  paths.local_root = (root / "local").string();
  paths.game_root = (root / "game").string();
  for (const std::string &folder : {paths.storage_root, paths.local_root, paths.game_root}) {
    fs::create_directories(folder);
    fs::create_hard_link(outside / "secret.txt", fs::path(folder) / "hard");
    ruxal_test::WriteFileBytes(fs::path(folder) / "plain", "plain");
  }
  ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
  SSystem::RegisterURLRoots();
  const struct {
    std::string path;
    const char *read;  // what a read gets; null: refused
  } rows[] = {
      {"storage://hard", nullptr},
      {"local://hard", nullptr},
      {paths.local_root + "/hard", nullptr},
      {"storage://game/hard", "secret"},
      {"storage://plain", "plain"},
      {paths.local_root + "/plain", "plain"},
  };
  for (const auto &row : rows) {
    for (const uint64_t flags : {uint64_t{0x12}, uint64_t{0x16}, uint64_t{0x85}}) {
      const bool writes = flags != 0x12;
      std::unique_ptr<SSystem::SFileInterface> file(SSystem::OpenFile(ruxal_test::W(row.path).c_str(), flags));
      const bool opens = row.read != nullptr && (!writes || row.path.find("game") == std::string::npos);
      ASSERT_EQ(file != nullptr, opens) << row.path << ", " << flags;
      if (row.read == nullptr) {
        EXPECT_STREQ(SDL_GetError(), "A file with a second name (a hard link) in a writable folder is refused")
            << row.path << ", " << flags;
      }
      if (file != nullptr && !writes) {
        char bytes[16] = {};
        EXPECT_EQ(std::string(bytes, file->Read(bytes, sizeof bytes)), row.read) << row.path;
      }
    }
  }
  EXPECT_EQ(ruxal_test::ReadFileBytes(outside / "secret.txt"), "secret");
  SSystem::ReleaseURLRoots();
  fs::remove_all(root);
}

}  // namespace
