// Program binaries, the cache file's bytes and the cache policy (where the file lies, size
// limit, version text, saving over the old file).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/shader/program_cache.h"
#include "system/graphics/graphics_hooks.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"
#include "tools/gl_rig/gl_rig.h"
#include "system/environment/s_environment.h"
#include "system/file/posix_io.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/system/log_capture.h"

namespace {

using namespace MovenaGL;

// Little-endian builder of cache files.
struct Bytes {
  std::vector<uint8_t> data;
  // Lowest byte first whatever the host's order: 16777215 becomes FF FF FF 00.
  Bytes &U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes &Text(const std::u16string &text) {
    U32(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) data.push_back(static_cast<uint8_t>(c)), data.push_back(static_cast<uint8_t>(c >> 8));
    return *this;
  }
  // Each builder call changes the object and returns it. To extend a shared start such as `good`,
  // the tests therefore chain on a copy, `Bytes(good)`.
  Bytes &Raw(std::initializer_list<uint8_t> bytes) {
    data.insert(data.end(), bytes);
    return *this;
  }
};

// Takes the bytes by value because the file works on a writable buffer. That buffer is gone on
// return, so whatever a test looks at afterwards has to be the library's own copy.
int32_t Read(S3DShaderBinaryLibrary &library, std::vector<uint8_t> bytes, uint32_t version) {
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  return library.ReadLibrary(&file, version);
}

// The kind that FindBinary and RemoveBinariesOfKind go by is the first 64-bit word of the header
// block. The caller gets an owning pointer and passes it on to AddBinary, which takes it over.
S3DShaderBinary *NewBinary(const wchar_t *name, uint64_t kind, std::initializer_list<uint8_t> program) {
  auto *binary = new S3DShaderBinary;
  binary->SetName(name);
  const uint64_t header[2] = {kind, 0x8D64};
  const std::vector<uint8_t> bytes(program);
  binary->SetBlocks(header, sizeof(header), bytes.data(), bytes.size());
  return binary;
}

// Starts with 4096 bytes, more than these small libraries need, and cuts the buffer to the
// position the write ended at. The check is an EXPECT because a fatal assertion cannot be used in
// a function that returns a value.
std::vector<uint8_t> Write(S3DShaderBinaryLibrary &library, uint32_t version) {
  std::vector<uint8_t> buffer(4096);
  SSystem::SMemoryReferenceFile file(buffer.data(), buffer.size());
  EXPECT_EQ(library.WriteLibrary(&file, version), 0);
  buffer.resize(file.GetPosition());
  return buffer;
}

TEST(ShaderBinaryLibrary, RoundTripKeepsRecordsBinariesAndProperties) {
  gltest::EnsureSystemLocks();
  S3DShaderBinaryLibrary library;
  library.SetPlatformInfo(1, L"Mesa", L"llvmpipe", L"OpenGL ES 3.2");
  S3DShaderBinary *phong = NewBinary(L"DEFAULT_PHONG", 1, {1, 2, 3});
  phong->SetIntegerProperty(L"instancing", 1);
  phong->SetIntegerProperty(L"max_bone", 16);
  phong->SetIntegerProperty(L"max_light", 4);
  EXPECT_EQ(library.AddBinary(phong), 0);
  // Same name, other kind: this must stand beside the first binary and not replace it.
  EXPECT_EQ(library.AddBinary(NewBinary(L"DEFAULT_PHONG", 0, {9})), 0);
  EXPECT_TRUE(library.IsModified());
  const std::vector<uint8_t> file = Write(library, 7);
  // A successful write clears the modified mark, which is what lets a later save skip an unchanged
  // library.
  EXPECT_FALSE(library.IsModified());

  S3DShaderBinaryLibrary copy;
  ruxal_test::LogCapture log;
  EXPECT_EQ(Read(copy, file, 7), 0);
  EXPECT_TRUE(log.Texts().empty());
  ASSERT_EQ(copy.GetBinaryCount(), 2u);
  EXPECT_EQ(copy.FindBinary(L"DEFAULT_PHONG", 0), 1);
  const S3DShaderBinary *read = copy.GetBinary(static_cast<uint32_t>(copy.FindBinary(L"DEFAULT_PHONG", 1)));
  EXPECT_EQ(read->GetIntegerProperty(L"instancing", -1), 1);
  EXPECT_EQ(read->GetIntegerProperty(L"max_bone", -1), 16);
  EXPECT_EQ(read->GetIntegerProperty(L"max_light", -1), 4);
  // The fallback differs from the -1 used above, so the result is seen to be the caller's own
  // value and not a fixed one.
  EXPECT_EQ(read->GetIntegerProperty(L"absent", -9), -9);
  EXPECT_EQ(read->GetBinary().count, 3u);
  const S3DShaderBinaryLibrary::PlatformRecord *record = copy.FindPlatformInfo(1);
  ASSERT_NE(record, nullptr);
  // The texts keep the order of SetPlatformInfo: index 1 is "llvmpipe", 8 units long.
  EXPECT_EQ(record->texts[1].GetLength(), 8u);
}

TEST(ShaderBinaryLibrary, AddReplacesAndMovesLast) {
  S3DShaderBinaryLibrary library;
  library.AddBinary(NewBinary(L"a", 1, {1}));
  library.AddBinary(NewBinary(L"b", 1, {2}));
  library.AddBinary(NewBinary(L"a", 1, {3}));
  ASSERT_EQ(library.GetBinaryCount(), 2u);
  // The second "a" took the first one's place in the set but not its position: "b" moved down to 0
  // and the new "a" went to the end.
  EXPECT_EQ(library.FindBinary(L"a", 1), 1);
  EXPECT_EQ(library.GetBinary(1)->GetBinary().items[0], 3);
  // Another kind under the same name is another binary; dropping a kind keeps the others in
  // their order and leaves the modified mark as it was.
  library.AddBinary(NewBinary(L"b", 0, {4}));
  library.AddBinary(NewBinary(L"c", 0, {5}));
  EXPECT_EQ(library.FindBinary(L"b", 0), 2);
  library.SetModified(false);
  // Before this the order is b/1, a/1, b/0, c/0. Dropping kind 1 leaves b/0 at index 0 and c/0 at
  // index 1.
  library.RemoveBinariesOfKind(1);
  ASSERT_EQ(library.GetBinaryCount(), 2u);
  EXPECT_EQ(library.FindBinary(L"b", 0), 0);
  EXPECT_EQ(library.FindBinary(L"c", 0), 1);
  EXPECT_FALSE(library.IsModified());
}

// A binary handed to the library is the library's, taken or refused: the callers (the shader
// makers) never delete one after handing it over. Each is freed exactly once.
TEST(ShaderBinaryLibrary, EveryBinaryHandedOverIsFreedOnce) {
  // Counts destructor runs, so a leak shows as a count too low and a second delete as one too
  // high. The virtual destructor lets the library delete it through the base type.
  struct CountedBinary : S3DShaderBinary {
    explicit CountedBinary(int *ends) : ends_(ends) {}
    ~CountedBinary() override { ++*ends_; }
    int *ends_;
  };
  int ends = 0;
  {
    S3DShaderBinaryLibrary library;
    EXPECT_EQ(library.AddBinary(nullptr), 1);
    EXPECT_EQ(library.AddBinary(new CountedBinary(&ends)), 1);  // no header: refused
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(library.GetBinaryCount(), 0u);
    auto *kept = new CountedBinary(&ends);
    const uint64_t header[2] = {1, 0x8D64};
    kept->SetName(L"k");
    kept->SetBlocks(header, sizeof(header), "x", 1);
    EXPECT_EQ(library.AddBinary(kept), 0);
    EXPECT_EQ(ends, 1);
    // The replacement is a plain binary that does not count. The step to 2 is thus the end of
    // `kept`, and the count must stay at 2 when the library itself goes.
    library.AddBinary(NewBinary(L"k", 1, {2}));  // replaces it
    EXPECT_EQ(ends, 2);
  }
  EXPECT_EQ(ends, 2);
}

TEST(ShaderBinaryLibrary, MalformedFiles) {
  gltest::EnsureSystemLocks();
  // One entry is four 32-bit words, the first three being the lengths of name, header and program,
  // followed by the data in that order. Here these are one UTF-16 unit 'a', 16 header bytes whose
  // first word is kind 1, and the single program byte 7.
  const Bytes entry = Bytes().U32(1).U32(16).U32(1).U32(0).Raw({'a', 0}).Raw(
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Raw({7});
  Bytes good = Bytes().U32(3).U32(0);
  good.data.insert(good.data.end(), entry.data.begin(), entry.data.end());
  // A platform record whose three texts are null: no units follow their lengths.
  Bytes nullTexts = Bytes().U32(3).U32(1).U32(1).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0xFFFFFFFF);
  // A good entry follows the record, so a reader that skipped the wrong number of bytes for the
  // null texts would lose it.
  nullTexts.data.insert(nullTexts.data.end(), entry.data.begin(), entry.data.end());
  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
    int32_t result;
    uint32_t binaries;
    // Set where the reader gives up on an entry and logs it. A file that fails earlier, in its
    // start or its platform records, returns 1 without a line.
    bool logged;
  };
  // Damage in the start or the platform records fails the whole read with no binaries. Damage in
  // an entry ends the reading there, but the entries before it stay and the result is still 0. Two
  // stray bytes after a good entry count as a broken entry, while a file that stops exactly
  // between entries is complete. The record count 0xFFFFFFFF has two words behind it, so the read
  // has to fail on running out of data and cannot rely on the count.
  std::vector<Row> rows = {
      {"empty library", Bytes().U32(3).U32(0).data, 0, 0, false},
      {"wrong version", Bytes().U32(4).U32(0).data, 1, 0, false},
      {"short start", Bytes().Raw({3, 0}).data, 1, 0, false},
      {"one entry", good.data, 0, 1, false},
      {"null platform texts", nullTexts.data, 0, 1, false},
      {"zero name length", Bytes(good).U32(0).U32(16).U32(0).U32(0).data, 0, 1, true},
      {"header past the end", Bytes(good).U32(1).U32(16777215).U32(0).U32(0).Raw({'b', 0}).data, 0, 1, true},
      {"length above the range", Bytes(good).U32(16777216).U32(1).U32(0).U32(0).data, 0, 1, true},
      {"short entry header", Bytes(good).Raw({1, 0}).data, 0, 1, true},
      {"huge record count", Bytes().U32(3).U32(0xFFFFFFFF).U32(1).U32(2).data, 1, 0, false},
      {"text longer than the file", Bytes().U32(3).U32(1).U32(1).U32(0x7FFFFFFF).data, 1, 0, false},
  };
  for (const Row &row : rows) {
    S3DShaderBinaryLibrary library;
    ruxal_test::LogCapture log;
    EXPECT_EQ(Read(library, row.bytes, 3), row.result) << row.name;
    EXPECT_EQ(library.GetBinaryCount(), row.binaries) << row.name;
    const std::vector<std::string> lines = log.Texts();
    EXPECT_EQ(!lines.empty(), row.logged) << row.name;
    if (row.logged) {
      EXPECT_EQ(lines[0], "failed to load shader binary.") << row.name;
    }
  }
}

TEST(ShaderBinaryLibrary, WriteReportsShortWrites) {
  S3DShaderBinaryLibrary library;
  library.AddBinary(NewBinary(L"a", 1, {1, 2, 3, 4}));
  // With no platform records the file would take 8 bytes of start, 16 of entry words, 2 of name,
  // 16 of header and 4 of program, 46 in all. A buffer of 20 ends inside the entry words.
  std::vector<uint8_t> small(20);
  SSystem::SMemoryReferenceFile file(small.data(), small.size());
  EXPECT_EQ(library.WriteLibrary(&file, 1), 1);
  // The mark has to survive a failed write, or the next save would take the library for already
  // stored.
  EXPECT_TRUE(library.IsModified());
}

// Spaces are skipped even between digits, so "1 2" is 12, and the first other character ends the
// number. Text without a digit where one is due gives INT64_MIN, which keeps it apart from a real
// 0. Overflow wraps modulo 2^64: 99999999999999999999 less five times 2^64 is 7766279631452241919.
TEST(ShaderBinary, IntegerPropertyText) {
  const struct {
    std::u16string text;
    int64_t value;
  } rows[] = {{u" -12", -12}, {u"x", INT64_MIN}, {u"", INT64_MIN}, {u"1 2", 12}, {u"12ab", 12},
              {u"+7", 7},     {u"-+5", INT64_MIN}, {u"99999999999999999999", static_cast<int64_t>(7766279631452241919ULL)}};
  for (const auto &row : rows) {
    EXPECT_EQ(S3DShaderBinary::ParseInteger(row.text.data(), static_cast<uint32_t>(row.text.size())), row.value);
  }
}

// Follows the same rules for spaces, signs and trailing text as the integer properties, except
// that text with no usable number gives 0 and not INT64_MIN.
TEST(ProgramCache, VersionTextOnSave) {
  const struct {
    std::u16string text;
    int64_t value;
  } rows[] = {{u" 12", 12}, {u"-3", -3}, {u"1 2", 12}, {u"12ab", 12}, {u"+-5", 0}};
  for (const auto &row : rows) {
    EXPECT_EQ(mglParseProgramVersion(row.text.data(), static_cast<uint32_t>(row.text.size())), row.value);
  }
}

// Environment strings from a map (the configuration document is not needed here).
class MapEnvironment : public SSystem::SEnvironment {
 public:
  // The path must match a key exactly. For an absent one `value` is left as it came, and the false
  // result is what tells the caller.
  bool GetEnvironmentString(SSystem::SString &value, const wchar_t *path) override {
    const auto found = strings.find(path);
    if (found == strings.end()) return false;
    value.AssignWide(found->second.c_str());
    return true;
  }
  std::map<std::wstring, std::wstring> strings;
};

// Gives each test an empty cache folder of its own and no current library. The process id and test
// name in the folder's name keep test processes running side by side out of each other's files.
class ProgramCacheFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    gltest::EnsureSystemLocks();
    library_ = std::make_unique<S3DShaderBinaryLibrary>();
    folder_ = std::filesystem::temp_directory_path() /
              ("ruxal_program_cache_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder of the same name can remain from a run that ended before TearDown, as process ids
    // are reused.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    mglSetProgramCacheFolder(folder_.string());
    mglSetShaderBinaryLibrary(nullptr);
  }
  void TearDown() override {
    // The global pointer may still name `library_`, which is destroyed with the fixture after
    // this; it must be cleared first.
    mglSetShaderBinaryLibrary(nullptr);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  std::unique_ptr<S3DShaderBinaryLibrary> library_;
};

TEST_F(ProgramCacheFiles, EnvironmentMachineHooks) {
  mglInstallProgramCacheHooks();
  const BVSMovena2::GraphicsHooks &hooks = BVSMovena2::GetGraphicsHooks();
  ASSERT_NE(hooks.createShaderLibrary, nullptr);
  void *library = hooks.createShaderLibrary();
  std::vector<uint8_t> bytes = Bytes().U32(5).U32(0).data;
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  EXPECT_EQ(hooks.loadShaderLibrary(library, &file, 5), 0);
  // A new file object over the same bytes starts at the beginning again, so the refusal comes from
  // version 6 against the stored 5 and not from a position already at the end.
  SSystem::SMemoryReferenceFile again(bytes.data(), bytes.size());
  EXPECT_EQ(hooks.loadShaderLibrary(library, &again, 6), 1);
  hooks.setCurrentShaderLibrary(library);
  EXPECT_EQ(hooks.getCurrentShaderLibrary(), library);
  EXPECT_EQ(mglGetShaderBinaryLibrary(), library);
  // Releasing the library that is current must also clear the current pointer, or later users
  // would reach a deleted object.
  hooks.releaseShaderLibrary(library);
  EXPECT_EQ(mglGetShaderBinaryLibrary(), nullptr);
}

// What a session saved is what the next one's configuration loads: the installed hooks open a
// plain cache name inside the cache folder, and nothing else.
TEST_F(ProgramCacheFiles, TheSavedCacheOpensFromTheCacheFolder) {
  mglInstallProgramCacheHooks();
  const BVSMovena2::GraphicsHooks &hooks = BVSMovena2::GetGraphicsHooks();
  ASSERT_NE(hooks.openSavedShaderLibrary, nullptr);
  MapEnvironment environment;
  environment.strings[L"lindrel\\opengl\\program_cache"] = L"cache.bin";
  library_->AddBinary(NewBinary(L"a", 1, {1}));
  mglSetShaderBinaryLibrary(library_.get());
  ASSERT_EQ(mglSaveProgramCache(&environment), 0);

  // The hook returns a file that the caller owns, or null if it opens none.
  std::unique_ptr<SSystem::SFileInterface> saved(hooks.openSavedShaderLibrary(L"cache.bin"));
  ASSERT_NE(saved, nullptr);
  S3DShaderBinaryLibrary reread;
  // The environment holds no version text, so the cache was saved under version 0.
  EXPECT_EQ(reread.ReadLibrary(saved.get(), 0), 0);
  EXPECT_EQ(reread.GetBinaryCount(), 1u);
  for (const wchar_t *name : {L"missing.bin", L"../cache.bin", L"", L"sub/cache.bin"}) {
    std::unique_ptr<SSystem::SFileInterface> none(hooks.openSavedShaderLibrary(name));
    EXPECT_EQ(none, nullptr) << std::filesystem::path(name).string();
  }
}

TEST_F(ProgramCacheFiles, SaveReplacesTheFileOrKeepsTheOldOne) {
  MapEnvironment environment;
  EXPECT_EQ(mglSaveProgramCache(&environment), 0);  // no library: nothing to write
  environment.strings[L"lindrel\\opengl\\program_cache"] = L"cache.bin";
  environment.strings[L"script\\opengl\\program_ver"] = L" 12";
  S3DShaderBinaryLibrary *library = library_.get();
  mglSetShaderBinaryLibrary(library);
  // The path is set and a library is current by now, so the missing modified mark is the one thing
  // that stops the write.
  EXPECT_EQ(mglSaveProgramCache(&environment), 0);  // not modified: nothing written
  EXPECT_FALSE(std::filesystem::exists(folder_ / "cache.bin"));

  library->AddBinary(NewBinary(L"a", 1, {1}));
  EXPECT_EQ(mglSaveProgramCache(&environment), 0);
  const auto savedSize = std::filesystem::file_size(folder_ / "cache.bin");
  S3DShaderBinaryLibrary reread;
  std::ifstream in(folder_ / "cache.bin", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration; the empty braces
  // are the end-of-stream iterator.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // The version text " 12" was stored as the number 12, so reading with 12 succeeds.
  EXPECT_EQ(Read(reread, bytes, 12), 0);
  EXPECT_EQ(reread.GetBinaryCount(), 1u);

  // A temporary an earlier save left under the old name blocks no later save.
  std::filesystem::create_directory(folder_ / "cache.bin.tmp");
  library->AddBinary(NewBinary(L"b", 1, {2}));
  // A directory sits at this name, and it can be neither opened for writing nor replaced by
  // renaming a file over it. A save that used the fixed name would fail here.
  EXPECT_EQ(mglSaveProgramCache(&environment), 0);
  EXPECT_FALSE(library->IsModified());
  EXPECT_GT(std::filesystem::file_size(folder_ / "cache.bin"), savedSize);
  std::filesystem::remove(folder_ / "cache.bin.tmp");

  // A path that leaves the cache folder is never written.
  library->AddBinary(NewBinary(L"c", 1, {3}));
  environment.strings[L"lindrel\\opengl\\program_cache"] = L"../escape.bin";
  // The save before this one cleared the modified mark. Without the added "c" this call would
  // return 0 early and never look at the path.
  EXPECT_EQ(mglSaveProgramCache(&environment), 1);
  EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "escape.bin"));
}

// The system calls of a cache save, failing at one chosen step.
struct CacheSaveFaults {
  enum Call { kNone, kWrite, kFileSync, kFolderSync, kTemporary };
  // The replacement calls are static functions with no object to hold a setting, so the chosen
  // step lives here. It has to go back to kNone after use.
  static inline Call failing = kNone;
  // Tells the two syncs of a save apart by their descriptor. If fstat fails, the descriptor is
  // treated as a file.
  static bool IsFolder(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
  }
  static ssize_t Write(int fd, const void *data, size_t count) {
    // Claims half of the bytes and stores none, then fails on the last one. A caller that loops
    // over short writes with 8 bytes sees 4, 2, 1 and then ENOSPC, so both the loop and its error
    // path are run.
    if (failing == kWrite) return count > 1 ? static_cast<ssize_t>(count / 2) : (errno = ENOSPC, -1);
    return ::write(fd, data, count);
  }
  static int Fsync(int fd) {
    // The comma expression sets errno first and then returns -1, as the real call would on
    // failure.
    if (failing == (IsFolder(fd) ? kFolderSync : kFileSync)) return errno = EIO, -1;
    return ::fsync(fd);
  }
  static int MakeTemporary(int folder, char *pattern) {
    if (failing == kTemporary) return errno = EACCES, -1;
    return SSystem::SystemMakeTemporaryAt(folder, pattern);
  }
};

// Whichever step of a save fails, the save says so, the library stays to be saved again, no
// temporary stays behind, and (short of the folder's own sync, after the rename) the old
// cache is there byte for byte.
TEST_F(ProgramCacheFiles, AFailedSaveReportsItAndKeepsTheOldCache) {
  MapEnvironment environment;
  environment.strings[L"lindrel\\opengl\\program_cache"] = L"cache.bin";
  S3DShaderBinaryLibrary *library = library_.get();
  mglSetShaderBinaryLibrary(library);
  library->AddBinary(NewBinary(L"a", 1, {1}));
  ASSERT_EQ(mglSaveProgramCache(&environment), 0);
  const auto Contents = [&] {
    std::ifstream in(folder_ / "cache.bin", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
  };
  // Taken after the one good save, as the reference for each row that must leave the file alone.
  const std::vector<uint8_t> old = Contents();

  // The folder sync comes last for a reason: it fails after the rename, so the file then holds the
  // new bytes, and a row after it could no longer be compared with `old`.
  const struct {
    const char *name;
    CacheSaveFaults::Call call;
    bool keepsOldBytes;
  } rows[] = {
      {"short write", CacheSaveFaults::kWrite, true},
      {"file sync", CacheSaveFaults::kFileSync, true},
      {"no temporary", CacheSaveFaults::kTemporary, true},
      {"folder sync", CacheSaveFaults::kFolderSync, false},
  };
  SSystem::PosixIo io;
  io.write = CacheSaveFaults::Write;
  io.fsync = CacheSaveFaults::Fsync;
  io.mkstempat = CacheSaveFaults::MakeTemporary;
  for (const auto &row : rows) {
    // The first row adds "b" and the later ones replace it, so the library never matches the old
    // file. A save that wrongly went through would therefore change the bytes.
    library->AddBinary(NewBinary(L"b", 1, {2, 3, 4, 5}));
    CacheSaveFaults::failing = row.call;
    const SSystem::PosixIo *previous = SSystem::SetPosixIoForTesting(&io);
    const int32_t result = mglSaveProgramCache(&environment);
    // The real calls are back before the first check, so reading the file and listing the folder
    // do not go through the faults.
    SSystem::SetPosixIoForTesting(previous);
    CacheSaveFaults::failing = CacheSaveFaults::kNone;
    EXPECT_EQ(result, 1) << row.name;
    EXPECT_TRUE(library->IsModified()) << row.name;
    if (row.keepsOldBytes) {
      EXPECT_EQ(Contents(), old) << row.name;
    }
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    // Comparing the whole listing catches a leftover temporary under whatever name it was given.
    EXPECT_EQ(names, std::vector<std::string>{"cache.bin"}) << row.name;
  }
}

}  // namespace
