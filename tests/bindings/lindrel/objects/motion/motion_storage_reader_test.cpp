// The PSB storage reader over the game's own folders: the size window, existence queries,
// paths outside the roots, error buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bindings/lindrel/objects/motion/motion_storage_reader.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/file/s_file_opener.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

using BVSMotionObjects::ReadMotionStorage;

struct ReaderFixture {
  ContextDouble context;
  BVSEnvironment environment;
  const std::string folder = SSystem::GetSystemPaths().game_root + "/motion_reader";

  ReaderFixture() {
    if (SSystem::DefaultFileOpener.load() == nullptr) SSystem::RegisterURLRoots();
    environment.AttachEnvironment();
    std::filesystem::create_directories(folder);
  }
  // A file of `size` bytes (sparse beyond the first few) under the game folder.
  std::string Make(const std::string &name, uint64_t size) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << "PSB";
    // Growing the file this way fills it with zeros without writing them out, which keeps the 256
    // MiB cases cheap.
    std::filesystem::resize_file(path, size);
    return "$(CURRENT)/motion_reader/" + name;
  }
};

TEST(MotionStorageReader, SizeWindowHoldsForReadsAndExistenceQueries) {
  ReaderFixture f;
  struct Case {
    uint64_t size;
    bool query;
    int result;
  };
  // The window runs from 56 to 268,435,456 bytes (256 MiB), both ends included, and 55 and
  // 268,435,457 fall just outside. The largest accepted size is tried as a query, so no case has
  // to allocate 256 MiB.
  const Case cases[] = {{56, false, 1}, {56, true, 1}, {55, false, -1}, {55, true, -1},
                        {268435456, true, 1}, {268435457, true, -1}, {268435457, false, -1}};
  for (const Case &c : cases) {
    const std::string path = f.Make("size_" + std::to_string(c.size) + ".psb", c.size);
    void *data = nullptr;
    uint64_t size = 0;
    char error[64] = "untouched";
    // A null data pointer turns the read into an existence query: the size is still checked and
    // reported, but no bytes are handed out.
    const int result = ReadMotionStorage(&f.environment, path.c_str(), c.query ? nullptr : &data, &size, error,
                                         sizeof error);
    EXPECT_EQ(result, c.result) << c.size << (c.query ? " query" : " read");
    if (c.result == 1) {
      EXPECT_EQ(size, c.size);
      EXPECT_EQ(data == nullptr, c.query) << "a query allocates nothing";
      if (data != nullptr) {
        EXPECT_EQ(std::memcmp(data, "PSB", 3), 0);
      }
    } else {
      EXPECT_STREQ(error, "KVA PSB size outside supported range");
      EXPECT_EQ(data, nullptr);
    }
    // Runs after refusals and queries as well, where `data` is still null.
    BVSMotionObjects::ReleaseMotionStorage(&f.environment, data, size_t(size));
    std::filesystem::remove(f.folder + "/size_" + std::to_string(c.size) + ".psb");
  }
}

TEST(MotionStorageReader, AbsentFilesAndPathsOutsideTheRootsWriteNothing) {
  ReaderFixture f;
  const std::string outside = "/tmp/ruxal_motion_outside.psb";
  // 64 bytes lie within the size window, so a refusal of this file comes from where it is, not
  // from how long it is.
  std::ofstream(outside, std::ios::binary) << std::string(64, 'x');
  for (const std::string &path : {std::string("$(CURRENT)/motion_reader/missing.psb"), outside,
                                  std::string("$(CURRENT)/../../ruxal_motion_outside.psb")}) {
    // Marker values that are compared but not dereferenced. Result 0 means the path names nothing
    // readable and leaves the outputs alone, unlike -1, which comes with an error text.
    void *data = reinterpret_cast<void *>(0x1);
    uint64_t size = 77;
    char error[16] = "untouched";
    EXPECT_EQ(ReadMotionStorage(&f.environment, path.c_str(), &data, &size, error, sizeof error), 0) << path;
    EXPECT_EQ(data, reinterpret_cast<void *>(0x1));
    EXPECT_EQ(size, 77u);
    EXPECT_STREQ(error, "untouched");
  }
  std::filesystem::remove(outside);
}

TEST(MotionStorageReader, ErrorTextIsCutToTheBufferOrNotWrittenAtAll) {
  ReaderFixture f;
  const std::string path = f.Make("short.psb", 10);
  uint64_t size = 0;
  char small[8] = "xxxxxxx";
  // Ten bytes are below the minimum of 56, so an error text is due. Eight bytes of buffer hold the
  // seven characters "KVA PSB" and the terminator.
  EXPECT_EQ(ReadMotionStorage(&f.environment, path.c_str(), nullptr, &size, small, sizeof small), -1);
  EXPECT_STREQ(small, "KVA PSB");
  char none[4] = "abc";
  // With a length of 0 not even a terminator is written, and the null buffer below is tolerated
  // although its length says 32.
  EXPECT_EQ(ReadMotionStorage(&f.environment, path.c_str(), nullptr, &size, none, 0), -1);
  EXPECT_STREQ(none, "abc");
  EXPECT_EQ(ReadMotionStorage(&f.environment, path.c_str(), nullptr, &size, nullptr, 32), -1);
}

}  // namespace
