#include "system/file/s_fragment_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "configuration_documents.h"
#include "file_test_support.h"
#include "system/file/archive_services.h"
#include "system/file/s_fragment_file_opener.h"
#include "system/file/s_memory_reference_file.h"

namespace {

// Files held in memory by name; every open is recorded.
class MemoryFolder : public SSystem::SFileOpener {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;

  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    const std::string name = Text(path);
    opened.push_back(name);
    auto found = files.find(name);
    if (found == files.end()) return nullptr;
    return new SSystem::SMemoryReferenceFile(found->second.data(), found->second.size());
  }
  bool IsExisting(const wchar_t *path) override { return files.count(Text(path)) != 0; }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override { return 1; }
  void EnumerateFiles(SSystem::SStringArray &, const wchar_t *) override {}
  void EnumerateDirectories(SSystem::SStringArray &, const wchar_t *) override {}

  static std::string Text(const wchar_t *path) {
    std::string out;
    for (; path != nullptr && *path != 0; ++path) out += static_cast<char>(*path);
    return out;
  }
};

struct FragmentLayout {
  const wchar_t *file;
  const wchar_t *size;
  const wchar_t *encode;
};

// Fragment lists by name, as the XML text the engine writes; a list comment and another
// element stand before the list.
std::map<std::string, std::string> &Lists() {
  static std::map<std::string, std::string> lists;
  return lists;
}

std::string ListText(const std::vector<FragmentLayout> &fragments) {
  return ruxal_test::DocumentText([&fragments](SSystem::SXMLDocument &document) {
    document.AddTextElement(L" parts ", SSystem::SXMLDocument::xmlComment);
    document.AddElement(L"other");
    SSystem::SXMLDocument *list = document.AddElement(L"fragments");
    for (const FragmentLayout &layout : fragments) {
      SSystem::SXMLDocument *fragment = list->AddElement(L"fragment");
      if (layout.file != nullptr) fragment->SetAttrString(L"file", layout.file);
      if (layout.size != nullptr) fragment->SetAttrString(L"size", layout.size);
      if (layout.encode != nullptr) fragment->SetAttrString(L"encode", layout.encode);
    }
  });
}

void DefineList(const std::string &name, const std::vector<FragmentLayout> &fragments) {
  Lists()[name] = ListText(fragments);
}

class FragmentFileTest : public testing::Test {
 protected:
  // Loads the list defined under the name, or the text itself when no list has that name.
  SSystem::SFragmentFile *Load(const std::string &nameOrText) {
    const auto defined = Lists().find(nameOrText);
    folder_.files["list.xml"] = defined != Lists().end() ? defined->second : nameOrText;
    SSystem::SFileInterface *list = folder_.OpenFile(L"list.xml", 0x12);
    auto *file = new SSystem::SFragmentFile();
    const int32_t result = file->LoadFragmentList(list, &folder_, false);
    delete list;
    folder_.opened.clear();
    if (result != 0) {
      delete file;
      return nullptr;
    }
    return file;
  }
  MemoryFolder folder_;
};

TEST_F(FragmentFileTest, EmptyFragmentsTakeNoBytesAndAreNeverOpened) {
  folder_.files = {{"a", "0123456789"}, {"b", "never"}, {"c", "ABCDE"}};
  DefineList("list-10-0-5", {{L"a", L"10", nullptr}, {L"b", L"0", nullptr}, {L"c", L"5", nullptr}});
  SSystem::SFragmentFile *file = Load("list-10-0-5");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetLength(), 15u);
  char buffer[16] = {};
  EXPECT_EQ(file->Read(buffer, 15), 15u);
  EXPECT_EQ(std::string(buffer, 15), "0123456789ABCDE");
  EXPECT_EQ(folder_.opened, std::vector<std::string>{"c"});  // "a" was loaded with the list
  EXPECT_EQ(file->Seek(12, SSystem::SeekBegin), 12u);
  EXPECT_EQ(file->Read(buffer, 1), 1u);
  EXPECT_EQ(buffer[0], 'C');
  EXPECT_EQ(file->Seek(-3, SSystem::SeekEnd), 12u);
  EXPECT_EQ(file->Seek(-10, SSystem::SeekCurrent), 2u);
  EXPECT_EQ(file->Read(buffer, 1), 1u);
  EXPECT_EQ(buffer[0], '2');
  EXPECT_EQ(file->Seek(100, SSystem::SeekBegin), 15u);
  EXPECT_EQ(file->Read(buffer, 1), 0u);
  EXPECT_EQ(file->Seek(-5, SSystem::SeekBegin), 0u);
  EXPECT_EQ(file->Write("x", 1), 0u);
  EXPECT_EQ(file->SetEndOfFile(), 1);
  delete file;
}

TEST_F(FragmentFileTest, CacheKeepsTheMostRecentFour) {
  std::vector<FragmentLayout> layouts;
  static const wchar_t *names[] = {L"f0", L"f1", L"f2", L"f3", L"f4"};
  for (int i = 0; i < 5; ++i) {
    folder_.files["f" + std::to_string(i)] = std::string(4, static_cast<char>('a' + i));
    layouts.push_back({names[i], L"4", nullptr});
  }
  DefineList("list-5x4", layouts);
  SSystem::SFragmentFile *file = Load("list-5x4");
  ASSERT_NE(file, nullptr);
  char buffer[20];
  EXPECT_EQ(file->Read(buffer, 20), 20u);
  EXPECT_EQ(file->GetCachedFragmentCount(), 4u);
  // f0 was used least recently: reading it again opens its file, f4 does not.
  folder_.opened.clear();
  file->Seek(16, SSystem::SeekBegin);
  file->Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(folder_.opened, std::vector<std::string>{"f0"});
  // A cache hit makes its fragment the most recent: f2 outlives f3 once f1 comes back.
  folder_.opened.clear();
  file->Seek(8, SSystem::SeekBegin);   // f2, from the cache
  file->Seek(4, SSystem::SeekBegin);   // f1 again: f3 is now the oldest and goes
  file->Seek(12, SSystem::SeekBegin);  // f3 is read again
  file->Seek(8, SSystem::SeekBegin);   // f2 is still there
  EXPECT_EQ(folder_.opened, (std::vector<std::string>{"f1", "f3"}));
  delete file;
}

// Many fragments cannot add up in memory: the cache keeps its newest fragment and, after it,
// only what fits its byte limit.
TEST_F(FragmentFileTest, CacheKeepsNoMoreBytesThanItsLimit) {
  std::vector<FragmentLayout> layouts;
  static const wchar_t *names[] = {L"f0", L"f1", L"f2", L"f3"};
  for (int i = 0; i < 4; ++i) {
    folder_.files["f" + std::to_string(i)] = std::string(4, static_cast<char>('a' + i));
    layouts.push_back({names[i], L"4", nullptr});
  }
  DefineList("list-4x4", layouts);
  SSystem::SFragmentFile *file = Load("list-4x4");
  ASSERT_NE(file, nullptr);
  file->SetCacheByteLimit(10);
  char buffer[16];
  EXPECT_EQ(file->Read(buffer, 16), 16u);
  EXPECT_EQ(std::string(buffer, 16), "aaaabbbbccccdddd");
  EXPECT_EQ(file->GetCachedFragmentCount(), 2u);  // f3 and f2: 8 bytes; f1 would make 12
  folder_.opened.clear();
  file->Seek(8, SSystem::SeekBegin);  // f2, from the cache
  file->Seek(4, SSystem::SeekBegin);  // f1, read again
  EXPECT_EQ(folder_.opened, std::vector<std::string>{"f1"});
  // A fragment larger than the limit is still kept while it is the newest.
  file->SetCacheByteLimit(3);
  file->Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(file->GetCachedFragmentCount(), 1u);
  folder_.opened.clear();
  file->Seek(1, SSystem::SeekBegin);
  EXPECT_TRUE(folder_.opened.empty());
  delete file;
}

TEST_F(FragmentFileTest, DuplicatesShareTheCacheButNotThePosition) {
  folder_.files = {{"a", "0123456789"}, {"c", "ABCDE"}};
  DefineList("list-dup", {{L"a", L"10", nullptr}, {L"c", L"5", nullptr}});
  SSystem::SFragmentFile *file = Load("list-dup");
  ASSERT_NE(file, nullptr);
  file->Seek(7, SSystem::SeekBegin);
  SSystem::SFileInterface *copy = file->Duplicate();
  EXPECT_EQ(ruxal_test::ReadAll(copy), "789ABCDE");
  EXPECT_EQ(file->GetPosition(), 7u);
  folder_.opened.clear();
  EXPECT_EQ(ruxal_test::ReadAll(file), "789ABCDE");  // "c" comes from the shared cache
  EXPECT_TRUE(folder_.opened.empty());
  delete file;
  copy->Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(ruxal_test::ReadAll(copy), "0123456789ABCDE");
  delete copy;
}

TEST_F(FragmentFileTest, ListsThatCannotLoad) {
  DefineList("list-no-bytes", {{L"a", L"0", nullptr}});
  EXPECT_EQ(Load("list-no-bytes"), nullptr);
  EXPECT_EQ(Load("<other/>"), nullptr);
  EXPECT_EQ(Load("not a registered document"), nullptr);
  DefineList("list-missing-first", {{L"gone", L"3", nullptr}});
  EXPECT_EQ(Load("list-missing-first"), nullptr);
  DefineList("list-overflow", {{L"a", L"0x7FFFFFFFFFFFFFFF", nullptr}, {L"a", L"1", nullptr}});
  EXPECT_EQ(Load("list-overflow"), nullptr);
}

TEST_F(FragmentFileTest, ShortFragmentEndsTheReadInsteadOfLooping) {
  folder_.files = {{"a", "abc"}, {"b", "XY"}};
  DefineList("list-short", {{L"a", L"5", nullptr}, {L"b", L"2", nullptr}});
  SSystem::SFragmentFile *file = Load("list-short");
  ASSERT_NE(file, nullptr);
  char buffer[8];
  EXPECT_EQ(file->Read(buffer, 8), 3u);
  EXPECT_EQ(file->Seek(5, SSystem::SeekBegin), 5u);
  EXPECT_EQ(file->Read(buffer, 8), 2u);
  delete file;
}

// Stands in for the olbna decoder of the coder library: upper-cases what it reads.
class UpperCaseDecoder : public SSystem::SInputStream {
 public:
  explicit UpperCaseDecoder(SSystem::SInputStream *source) : source_(source) {}
  uint64_t Read(void *buffer, uint64_t count) override {
    const uint64_t got = source_->Read(buffer, count);
    auto *bytes = static_cast<char *>(buffer);
    for (uint64_t i = 0; i < got; ++i) bytes[i] = static_cast<char>(std::toupper(bytes[i]));
    return got;
  }

 private:
  SSystem::SInputStream *source_;
};

TEST_F(FragmentFileTest, OnlyTheExactNameOlbnaIsDecoded) {
  SSystem::ArchiveServices services{};
  services.openOlbnaDecoder = [](SSystem::SInputStream *source) -> SSystem::SInputStream * {
    return new UpperCaseDecoder(source);
  };
  SSystem::SetArchiveServices(services);
  folder_.files = {{"a", "abc"}, {"b", "def"}};
  DefineList("list-encoded", {{L"a", L"3", L"olbna"}, {L"b", L"3", L"OLBNA"}});
  SSystem::SFragmentFile *file = Load("list-encoded");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), "ABCdef");
  delete file;
  SSystem::SetArchiveServices(SSystem::ArchiveServices{});
  // Without the coder library an encoded fragment cannot be read.
  EXPECT_EQ(Load("list-encoded"), nullptr);
}

// Stands in for an olbna stream of one long run: a few bytes of code give any number of zeros.
class ZeroRunDecoder : public SSystem::SInputStream {
 public:
  static inline uint64_t produced = 0;
  uint64_t Read(void *buffer, uint64_t count) override {
    std::memset(buffer, 0, count);
    produced += count;
    return count;
  }
};

TEST_F(FragmentFileTest, AnEncodedFragmentLargerThanMemoryHoldsIsNotDecoded) {
  SSystem::ArchiveServices services{};
  services.openOlbnaDecoder = [](SSystem::SInputStream *) -> SSystem::SInputStream * {
    return new ZeroRunDecoder();
  };
  SSystem::SetArchiveServices(services);
  folder_.files = {{"run", "tiny"}, {"plain", "abc"}};
  ZeroRunDecoder::produced = 0;
  DefineList("list-run-too-long", {{L"run", L"0x40000001", L"olbna"}});
  EXPECT_EQ(Load("list-run-too-long"), nullptr);
  EXPECT_EQ(ZeroRunDecoder::produced, 0u);
  // Behind a plain fragment the read ends where the oversized one begins.
  DefineList("list-plain-then-run", {{L"plain", L"3", nullptr}, {L"run", L"0x40000001", L"olbna"}});
  SSystem::SFragmentFile *file = Load("list-plain-then-run");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), "abc");
  EXPECT_EQ(ZeroRunDecoder::produced, 0u);
  delete file;
  // Up to the limit it is decoded as usual.
  DefineList("list-run", {{L"run", L"100000", L"olbna"}});
  file = Load("list-run");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), std::string(100000, '\0'));
  delete file;
  SSystem::SetArchiveServices(SSystem::ArchiveServices{});
}

TEST_F(FragmentFileTest, OpenerReadsFragmentsBesideTheList) {
  folder_.files = {{"data/list.xml", ListText({{L"part", L"5", nullptr}})},
                   {"data/part", "12345"},
                   {"top.xml", ListText({{L"part", L"3", nullptr}})},
                   {"part", "top"}};
  SSystem::SFragmentFileOpener opener(&folder_, false, 8);
  SSystem::SFileInterface *file = opener.OpenFile(L"data/list.xml", 0x12);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), "12345");
  SSystem::SFileInterface *copy = file->Duplicate();
  delete file;  // the directory opener lives on with the duplicate
  copy->Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(ruxal_test::ReadAll(copy), "12345");
  delete copy;
  file = opener.OpenFile(L"/top.xml", 0x12);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), "top");
  delete file;
  // Without a cache limit of its own the opener keeps the default one.
  folder_.files["two.xml"] = ListText({{L"part", L"3", nullptr}, {L"data/part", L"5", nullptr}});
  SSystem::SFragmentFileOpener unlimited(&folder_, false, -1);
  file = unlimited.OpenFile(L"two.xml", 0x12);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), "top12345");
  EXPECT_EQ(static_cast<SSystem::SFragmentFile *>(file)->GetCachedFragmentCount(), 2u);
  delete file;
  EXPECT_EQ(opener.OpenFile(L"../x.xml", 0x12), nullptr);
  EXPECT_TRUE(opener.IsExisting(L"data/part"));  // other requests act on the files themselves
}

}  // namespace

namespace {

TEST_F(FragmentFileTest, ReadsARealFragmentList) {
  folder_.files = {{"a", "0123456789"}, {"b", "ABCDE"}};
  SSystem::SFragmentFile *file = Load(
      "<?xml version=\"1.0\"?>\n<!-- parts -->\n<fragments>\n"
      "  <fragment file=\"a\" size=\"0xA\"/>\n  <other file=\"x\" size=\"9\"/>\n"
      "  <fragment file=\"b\" size=\"5\"/>\n</fragments>\n");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetLength(), 15u);
  EXPECT_EQ(ruxal_test::ReadAll(file), "0123456789ABCDE");
  delete file;
  EXPECT_EQ(Load("<fragments><fragment file=\"a\" size=\"3\"></fragments>"), nullptr);  // malformed
}

}  // namespace
