// Archive directories: reading "DirEntry" chunks, name order, lookups in several encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "archive_test_support.h"
#include "media/mgl_archive_directory.h"

namespace {

using archive_test::RawEntry;
using media_test::Bytes;
using media_test::PieceStream;
using OLBIN::MGLArchiveDirectory;
using OLBIN::MGLArchiveEntryRecord;

// nameLength counts the closing zero byte, so one is taken off: a stored "aa" has length 3 and
// gives a string of 2 characters.
std::vector<std::string> Names(const MGLArchiveDirectory &directory) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < directory.GetCount(); ++i) {
    const auto *entry = directory.GetEntry(i);
    names.emplace_back(entry->name, entry->nameLength - 1);
  }
  return names;
}

// A stated length of 0 stands for the real size of data; another value is passed on as the length
// claimed for the chunk. ReadEntries must return 0 even for cut or damaged data, so the tests
// judge damage by the entries that are left. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void Read(MGLArchiveDirectory &directory, const Bytes &data, uint64_t stated = 0) {
  PieceStream in(data);
  ASSERT_EQ(directory.ReadEntries(&in, stated != 0 ? stated : data.size()), 0);
}

// count is written as given and need not match entries, which lets a test state more entries than
// it stores. The offsets are all 0, since these tests never follow them to entry data.
Bytes Data(const std::vector<RawEntry> &entries, uint32_t count) {
  return archive_test::DirEntryData(entries, std::vector<uint64_t>(entries.size(), 0), count);
}

TEST(ArchiveDirectory, EntriesComeBackInNameOrder) {
  MGLArchiveDirectory directory;
  Read(directory, Data({{"b"}, {"A"}, {"c"}}, 3));
  EXPECT_EQ(Names(directory), (std::vector<std::string>{"A", "b", "c"}));
}

TEST(ArchiveDirectory, DamageKeepsTheEntriesBeforeIt) {
  const std::vector<RawEntry> five = {{"one"}, {"two"}, {"three"}, {"four"}, {"five"}};
  Bytes data = Data({five.begin(), five.begin() + 3}, 5);  // states 5, holds 3
  MGLArchiveDirectory directory;
  Read(directory, data);
  EXPECT_EQ(directory.GetCount(), 3u);

  // A name length of 0, or a name without its zero byte, ends the directory there.
  Bytes zeroLength = Data({{"aa"}, {"bb"}, {"cc"}}, 3);
  // The count takes 4 bytes, then "aa" takes 36 of fixed record, 4 of name length and 3 of name
  // with its zero, so the second entry starts at 47. Its name length is at 83 and its name at 87,
  // and second + 40 + 2 = 89 is the zero byte of "bb".
  const size_t second = 4 + 36 + 4 + 3;
  std::fill(zeroLength.begin() + second + 36, zeroLength.begin() + second + 40, 0);
  MGLArchiveDirectory cut;
  Read(cut, zeroLength);
  EXPECT_EQ(Names(cut), (std::vector<std::string>{"aa"}));
  Bytes unterminated = Data({{"aa"}, {"bb"}, {"cc"}}, 3);
  unterminated[second + 40 + 2] = 'x';
  MGLArchiveDirectory cut2;
  Read(cut2, unterminated);
  EXPECT_EQ(Names(cut2), (std::vector<std::string>{"aa"}));
}

TEST(ArchiveDirectory, AStatedLengthBeyondTheDataCostsNothing) {
  MGLArchiveDirectory directory;
  Read(directory, Data({{"x"}, {"y"}}, 2), uint64_t{1} << 50);
  EXPECT_EQ(directory.GetCount(), 2u);
  MGLArchiveDirectory huge;
  Bytes data = Data({{"x"}}, 1);
  data[4 + 32] = 0xFF;  // an extra block of 4 GiB - 1 bytes that is not there
  data[4 + 33] = 0xFF;
  data[4 + 34] = 0xFF;
  data[4 + 35] = 0xFF;
  Read(huge, data);
  // The entry is dropped whole, not kept with a shortened extra block.
  EXPECT_EQ(huge.GetCount(), 0u);
}

TEST(ArchiveDirectory, AddedEntriesGetAtLeastEightExtraBytes) {
  MGLArchiveDirectory directory;
  MGLArchiveEntryRecord record{};
  record.extraSize = 0;
  // With no extra bytes given, the block is raised to 8 bytes and zeroed, so both of its 32-bit
  // words can be read.
  directory.AddEntry(L"none", record, nullptr);
  record.extraSize = 12;
  const uint8_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  directory.AddEntry(L"twelve", record, twelve);
  const auto *none = directory.FindEntry(L"none");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(static_cast<uint64_t>(none->record->extraSize), 8u);
  EXPECT_EQ(none->GetExtraWord(0), 0u);
  EXPECT_EQ(none->GetExtraWord(1), 0u);
  const auto *more = directory.FindEntry(L"twelve");
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(static_cast<uint64_t>(more->record->extraSize), 12u);
  EXPECT_EQ(more->extra[11], 12);
}

TEST(ArchiveDirectory, LookupsFoldAsciiCaseAndTryLegacyCodePages) {
  MGLArchiveDirectory directory;
  MGLArchiveEntryRecord record{};
  const std::vector<RawEntry> entries = {
      {"readme.txt"},
      {"\x83\x65\x83\x58\x83\x67.txt"},  // テスト.txt in Shift-JIS
      {"\xd6\xd0\xce\xc4.txt"},           // 中文.txt in CP936 (GBK)
      {"\xd0\x9c\xd0\xb8\xd1\x80"},       // Мир in UTF-8
  };
  Read(directory, Data(entries, 4));
  EXPECT_NE(directory.FindEntry(L"Readme.TXT"), nullptr);
  EXPECT_NE(directory.FindEntry(L"\u30c6\u30b9\u30c8.txt"), nullptr);
  EXPECT_NE(directory.FindEntry(L"\u4e2d\u6587.TXT"), nullptr);
  EXPECT_NE(directory.FindEntry(L"\u041c\u0438\u0440"), nullptr);
  // A name must match over its full length: neither a prefix of a stored name nor a longer one is
  // found.
  EXPECT_EQ(directory.FindEntry(L"readme.tx"), nullptr);
  EXPECT_EQ(directory.FindEntry(L"readme.txt2"), nullptr);

  // A new name goes before an equal one already there.
  directory.AddEntry(L"README.TXT", record, nullptr);
  ASSERT_EQ(directory.GetCount(), 5u);
  // The three other names begin with bytes above 0x7F and stand behind these two, so such bytes
  // sort after ASCII.
  EXPECT_EQ(std::string(directory.GetEntry(0)->name), "README.TXT");
  EXPECT_EQ(std::string(directory.GetEntry(1)->name), "readme.txt");
}

TEST(ArchiveDirectory, UnsortedFilesSortExactlyAsInsertionWould) {
  // The reader sorts once; the result must equal inserting one by one: append when not
  // smaller than the last, else before the first entry not smaller.
  std::mt19937 rng(3);
  // Without case these are just four names (a, b, ab, c), so 12 picks are sure to contain equal
  // ones, whose order is the hard part.
  const char *const pool[] = {"a", "A", "b", "B", "ab", "Ab", "c", "a", "b"};
  for (int round = 0; round < 200; ++round) {
    std::vector<RawEntry> entries;
    for (int i = 0; i < 12; ++i) {
      RawEntry e{pool[rng() % 9]};
      e.data = Bytes(1, static_cast<uint8_t>(i));  // tells equal names apart
      e.nBytes = static_cast<uint64_t>(i) + 1;
      entries.push_back(e);
    }
    std::vector<const RawEntry *> model;
    for (const RawEntry &e : entries) {
      auto less = [](const std::string &x, const std::string &y) {
        return MGLArchiveDirectory::CompareNames(x.data(), static_cast<uint32_t>(x.size()), y.data(),
                                                 static_cast<uint32_t>(y.size())) < 0;
      };
      auto compare = [&](const RawEntry *x, const std::string &y) { return less(x->name, y); };
      // "a", "A" keeps that order, since "A" is not smaller than the last. "b", "a", "A" ends as
      // "A", "a", "b", because "A" is smaller than "b" and then goes before its equal. A plain
      // stable sort would give "a", "A", "b".
      if (model.empty() || !less(e.name, model.back()->name)) {
        model.push_back(&e);
      } else {
        model.insert(std::lower_bound(model.begin(), model.end(), e.name, compare), &e);
      }
    }
    MGLArchiveDirectory directory;
    Read(directory, Data(entries, 12));
    ASSERT_EQ(directory.GetCount(), 12u);
    for (uint32_t i = 0; i < 12; ++i) {
      // nBytes is the pick number plus one, so two equal names in swapped order are noticed, which
      // comparing names would miss.
      ASSERT_EQ(static_cast<uint64_t>(directory.GetEntry(i)->record->nBytes), model[i]->nBytes) << "round " << round << " slot " << i;
    }
  }
}

TEST(ArchiveDirectory, CopiesKeepEverything) {
  MGLArchiveDirectory source;
  Read(source, Data({{"b"}, {"a"}}, 2));
  source.basePosition = 1234;
  MGLArchiveDirectory copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.basePosition, 1234u);
  EXPECT_EQ(Names(copy), Names(source));
  // RemoveAll resets basePosition together with the entries, so no old offset base stays behind.
  copy.RemoveAll();
  EXPECT_EQ(copy.GetCount(), 0u);
  EXPECT_EQ(copy.basePosition, 0u);
}

}  // namespace
