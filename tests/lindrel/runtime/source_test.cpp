// The source stream's token rules and the tag arrays' order, search and file form.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/source/bvs_source_stream.h"
#include "lindrel/runtime/source/bvs_str_tag_array.h"
#include "system/memory/script_heap.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

std::vector<std::wstring> Tokens(const wchar_t *text) {
  BVSSourceStream stream(text);
  std::vector<std::wstring> tokens;
  int cls = 0;
  for (EWideString token = stream.GetToken(&cls); cls != EStreamWideString::kTokenEnd;
       token = stream.GetToken(&cls)) {
    tokens.emplace_back(token.GetText());
  }
  return tokens;
}

TEST(SourceStream, CompoundOperatorsAreOneToken) {
  struct Row {
    const wchar_t *text;
    std::vector<std::wstring> tokens;
  };
  const Row rows[] = {
      {L"a<<=b", {L"a", L"<<=", L"b"}}, {L"p->*q", {L"p", L"->*", L"q"}},
      {L"x::=y", {L"x", L"::=", L"y"}}, {L"x:=y", {L"x", L":=", L"y"}},
      {L"1.5", {L"1", L".", L"5"}},     {L"a+=b", {L"a", L"+=", L"b"}},
  };
  for (const Row &row : rows) EXPECT_EQ(Tokens(row.text), row.tokens) << std::wstring(row.text);
  BVSSourceStream stream(L"a+=b");
  std::vector<int> classes;
  for (int i = 0; i < 3; ++i) {
    int cls = -2;
    stream.GetToken(&cls);
    classes.push_back(cls);
  }
  EXPECT_EQ(classes, (std::vector<int>{0, 1, 0}));
}

// Each token with its class (0 word, 1 operator, 2 symbol), at the edges of each rule: a
// compound sign cut by the end of the text, operator runs ending at a symbol, words of
// characters above ASCII, and the word characters among the punctuation.
TEST(SourceStream, TokenEdgesAndClasses) {
  struct Row {
    const wchar_t *text;
    std::vector<std::wstring> tokens;
    std::vector<int> classes;
  };
  const Row rows[] = {
      {L"a<", {L"a", L"<"}, {0, 2}},
      {L"<<", {L"<<"}, {2}},
      {L"><>", {L">", L"<", L">"}, {2, 2, 2}},
      {L">>=1", {L">>=", L"1"}, {2, 0}},
      {L"a:", {L"a", L":"}, {0, 1}},
      {L"::", {L"::"}, {2}},
      {L"a-", {L"a", L"-"}, {0, 1}},
      {L"->", {L"->"}, {2}},
      {L"-=>", {L"-=", L">"}, {1, 2}},
      {L".*x", {L".*", L"x"}, {2, 0}},
      {L"+-(*)", {L"+-", L"(", L"*", L")"}, {1, 2, 1, 2}},
      {L"x==\"y\"", {L"x", L"==", L"\"", L"y", L"\""}, {0, 1, 2, 0, 2}},
      {L"\u00E9t\u00E9+\u3042", {L"\u00E9t\u00E9", L"+", L"\u3042"}, {0, 1, 0}},
      {L"a\u00AB\u00A0b+", {L"a\u00AB\u00A0b", L"+"}, {0, 1}},
      {L"a_b?c@d.e", {L"a_b?c@d", L".", L"e"}, {0, 1, 0}},
      {L"f(1,2);", {L"f", L"(", L"1", L",", L"2", L")", L";"}, {0, 2, 0, 2, 0, 2, 2}},
      {L"\t x \r\n y ", {L"x", L"y"}, {0, 0}},
  };
  for (const Row &row : rows) {
    BVSSourceStream stream(row.text);
    std::vector<std::wstring> tokens;
    std::vector<int> classes;
    int cls = 0;
    for (EWideString token = stream.GetToken(&cls); cls != EStreamWideString::kTokenEnd;
         token = stream.GetToken(&cls)) {
      tokens.emplace_back(token.GetText());
      classes.push_back(cls);
    }
    EXPECT_EQ(tokens, row.tokens) << std::wstring(row.text);
    EXPECT_EQ(classes, row.classes) << std::wstring(row.text);
  }
  // At the end of the text the position stays and the class is the operator's.
  BVSSourceStream empty(L"");
  int cls = -2;
  empty.PassToken(&cls);
  EXPECT_EQ(cls, EStreamWideString::kTokenOperator);
  EXPECT_EQ(empty.GetPosition(), 0u);
}

// A word ends at the first delimiter from 0 to 127, whatever comes before it and wherever it
// falls in the text: every character from 0 to 0xFFFF (and some beyond) at several offsets.
TEST(SourceStream, WordsEndAtTheFirstDelimiter) {
  const auto wordEnd = [](const BVSSourceStream &stream, const std::wstring &text) {
    std::uint32_t p = 1;
    while (p < text.size()) {
      const auto d = static_cast<std::uint32_t>(text[p]);
      if (d <= 127 && stream.IsDelimiter(d)) break;
      ++p;
    }
    return p;
  };
  const auto check = [&](BVSSourceStream &stream, wchar_t ch) {
    for (std::uint32_t at = 1; at <= 9; ++at) {
      std::wstring text(L"_Z09yB8xcQ3w");
      text[at] = ch;
      stream.AssignLine(text.data(), static_cast<std::uint32_t>(text.size()));
      int cls = -2;
      stream.PassToken(&cls);
      ASSERT_EQ(cls, EStreamWideString::kTokenWord) << static_cast<std::uint32_t>(ch);
      ASSERT_EQ(stream.GetPosition(), wordEnd(stream, text)) << static_cast<std::uint32_t>(ch) << " at " << at;
    }
  };
  BVSSourceStream standard;
  for (std::uint32_t c = 0; c <= 0xFFFF; ++c) check(standard, static_cast<wchar_t>(c));
  for (const std::uint32_t c : {0x10000u, 0x10FFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x80000061u}) {
    check(standard, static_cast<wchar_t>(c));
  }
  // Letters and digits made delimiters end words too.
  for (const wchar_t d : {L'0', L'9', L'A', L'Z', L'a', L'z', L'Q'}) {
    BVSSourceStream custom;
    custom.SetDelimiter(d, true);
    for (const wchar_t c : {L'0', L'9', L'A', L'Z', L'a', L'z', L'Q', L'x', L'+'}) check(custom, c);
  }
}

TEST(SourceStream, SkipsQuotedTextsAndGroups) {
  struct Row {
    const wchar_t *text;
    int flags;
    uint32_t stop;
  };
  const Row rows[] = {
      {L"x'a;b'(c;d);e", 0, 11},
      {L"'a;b'(c;d)", 0, 10},  // only inside: the end
      {L"f(a, g(b)), c", 0, 10},
  };
  for (const Row &row : rows) {
    BVSSourceStream stream(row.text);
    stream.SkipToCharacter(row.text[row.stop] == L',' ? L',' : L';', row.flags);
    EXPECT_EQ(stream.GetPosition(), row.stop) << std::wstring(row.text);
  }
  BVSSourceStream quoted(L"'a\\'b'");
  quoted.SetPosition(1);
  quoted.SkipToCharacter(L'\'', BVSSourceStream::kNoEscapeInSingleQuote);
  EXPECT_EQ(quoted.GetPosition(), 3u);
  BVSSourceStream open(L"(abc");
  open.PassTerm();
  EXPECT_EQ(open.GetPosition(), 4u);
  // A plain scan is passed on: the term ends at the first closer.
  const struct {
    const wchar_t *text;
    int flags;
    uint32_t end;
  } terms[] = {
      {L"(a(b)c)d", 0, 7},
      {L"(a(b)c)d", BVSSourceStream::kPlainScan, 5},
      {L"'a\\'b'c", 0, 6},
      {L"'a\\'b'c", BVSSourceStream::kPlainScan, 4},
  };
  for (const auto &term : terms) {
    BVSSourceStream stream(term.text);
    stream.PassTerm(term.flags);
    EXPECT_EQ(stream.GetPosition(), term.end) << std::wstring(term.text) << " flags " << term.flags;
  }
  std::wstring deep(200000, L'(');
  BVSSourceStream nested(deep.c_str());
  nested.PassTerm();  // deep nesting: no stack exhaustion
  EXPECT_EQ(nested.GetPosition(), deep.size());
}

TEST(SourceStream, AssignmentAndDuplicate) {
  BVSSourceStream empty;
  empty = static_cast<const wchar_t *>(nullptr);
  EXPECT_EQ(empty.GetRawText(), nullptr);
  BVSSourceStream text(L"abc");
  text = static_cast<const wchar_t *>(nullptr);
  EXPECT_NE(text.GetRawText(), nullptr);
  EXPECT_EQ(text.GetLength(), 0u);
  BVSSourceStream middle(L"abcdef");
  middle.SetPosition(3);
  std::unique_ptr<BVSSourceStream> copy(middle.Duplicate());
  EXPECT_EQ(copy->GetPosition(), 3u);
  EXPECT_STREQ(copy->GetText(), L"abcdef");
}

// A parked stream is absent (no buffer) as a released one is; the next text goes into the
// parked room, and the heap charge comes back whole however the stream ends. Room past the
// parking size is released at once.
TEST(SourceStream, ParkedRoomIsTakenBackByTheNextText) {
  struct Row {
    const char *name;
    std::uint32_t room;
    bool refill;
  };
  const Row rows[] = {{"small, refilled", 40, true},
                      {"small, ended parked", 40, false},
                      {"large", BVSSourceStream::kParkedRoom + 1, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::int64_t heapBefore = SSystem::ScriptHeapBytes();
    {
      BVSSourceStream stream(L"abc");
      ASSERT_TRUE(stream.Reserve(row.room));
      const wchar_t *room = stream.GetRawText();
      stream.ParkBuffer();
      EXPECT_EQ(stream.GetRawText(), nullptr);
      EXPECT_EQ(stream.GetLength(), 0u);
      EXPECT_EQ(stream.GetCapacity(), 0u);
      stream = L"";  // an empty text stays absent
      EXPECT_EQ(stream.GetRawText(), nullptr);
      if (row.refill) {
        BVSSourceStream other(L"hello, world");
        stream = other;
        EXPECT_STREQ(stream.GetText(), L"hello, world");
        if (row.room <= BVSSourceStream::kParkedRoom) {
          EXPECT_EQ(stream.GetRawText(), room);
        }
        stream.AppendChars(std::wstring(300, L'x').c_str(), 300);
        EXPECT_EQ(stream.GetLength(), 312u);
      }
    }
    EXPECT_EQ(SSystem::ScriptHeapBytes(), heapBefore);
  }
}

// A source read in place is the caller's text until the stream writes: then it is copied,
// charged to the script heap, and the caller's text stays as it was.
TEST(SourceStream, ReadInPlaceCopiesOnTheFirstWrite) {
  const std::wstring original = L"Abc = 12 + x";
  struct Row {
    const char* write;
    void (*apply)(BVSSourceStream&);
    const wchar_t* after;
  };
  const Row rows[] = {
      {"SetLength", [](BVSSourceStream& s) { s.SetLength(3); }, L"Abc"},
      {"AppendChars", [](BVSSourceStream& s) { s.AppendChars(L";", 1); }, L"Abc = 12 + x;"},
      {"Reserve", [](BVSSourceStream& s) { ASSERT_TRUE(s.Reserve(64)); }, L"Abc = 12 + x"},
      {"assignment", [](BVSSourceStream& s) { s = L"y"; }, L"y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.write);
    std::wstring text = original;
    const std::int64_t heapBefore = SSystem::ScriptHeapBytes();
    {
      BVSSourceStream stream(text.c_str(), BVSSourceStream::InPlace{});
      EXPECT_EQ(stream.GetRawText(), text.c_str());
      EXPECT_EQ(stream.GetLength(), original.size());
      EXPECT_EQ(SSystem::ScriptHeapBytes(), heapBefore);
      EXPECT_EQ(std::wstring(stream.GetToken().GetText()), L"Abc");
      BVSSourceStream copy(stream);
      EXPECT_NE(copy.GetRawText(), text.c_str());
      EXPECT_STREQ(copy.GetText(), original.c_str());

      row.apply(stream);
      EXPECT_NE(stream.GetRawText(), text.c_str());
      EXPECT_STREQ(stream.GetText(), row.after);
      EXPECT_EQ(text, original);
      EXPECT_GT(SSystem::ScriptHeapBytes(), heapBefore);
    }
    EXPECT_EQ(SSystem::ScriptHeapBytes(), heapBefore);
  }
  BVSSourceStream none(nullptr, BVSSourceStream::InPlace{});
  EXPECT_EQ(none.GetRawText(), nullptr);
  EXPECT_TRUE(none.PassSpace());
}

TEST(WideStringOps, CutAndJoin) {
  EXPECT_STREQ(EWideString::Right(L"abcdef", 6, 2).GetText(), L"ef");
  EXPECT_STREQ(EWideString::Right(L"abcdef", 6, 10).GetText(), L"abcdef");
  EXPECT_STREQ(EWideString::Right(L"abcdef", 6, static_cast<uint32_t>(-1)).GetText(), L"abcdef");
  EXPECT_STREQ(EWideString::GetFileDrive(L"c:\\x").GetText(), L"c:");
  EXPECT_STREQ(EWideString::GetFileDrive(L"a\\b:c").GetText(), L"");
  EXPECT_STREQ(EWideString::GetFileDrive(L"abc").GetText(), L"");
  EXPECT_STREQ(EWideString::ReplaceAll(L"aaa", L"aa", L"b").GetText(), L"ba");
  EXPECT_STREQ(EWideString::ReplaceAll(L"abc", L"", L"x").GetText(), L"abc");
  EXPECT_STREQ(EWideString::Substring(L"abcdef", 1, -1).GetText(), L"bcdef");
  EXPECT_STREQ(EWideString::Substring(L"abc", 3, 1).GetText(), L"");
  EXPECT_STREQ(EWideString::Concatenate(L"ab", L"cd").GetText(), L"abcd");
}

TEST(TagArray, OrderSearchAndFileForm) {
  ContextDouble context;
  BVSStrTagArray tags;
  EXPECT_EQ(tags.FindTag(L"a"), -1);
  EXPECT_EQ(tags.AddTag(L"b"), 0);
  EXPECT_EQ(tags.AddTag(L"a"), 1);
  EXPECT_EQ(tags.AddTag(L"b"), 2);
  EXPECT_EQ(tags.AddTag(nullptr), 3);
  const int b = tags.FindTag(L"b");
  EXPECT_TRUE(b == 0 || b == 2);
  EXPECT_EQ(tags.FindTag(L"a"), 1);
  EXPECT_EQ(tags.FindTag(L"c"), -1);
  EXPECT_EQ(tags.FindTag(L"B"), -1);
  EXPECT_EQ(tags.FindTag(L""), 3);  // a null entry is found as the empty text
  EXPECT_EQ(tags.FindTag(nullptr), 3);
  EMemoryFile file;
  file.SetBufferLength(64);
  ASSERT_EQ(tags.WriteTags(&file), 0);
  file.Seek(0, 0);
  BVSStrTagArray back;
  ASSERT_EQ(back.ReadTags(&file, &context), 0);
  ASSERT_EQ(back.GetLength(), 4u);
  EXPECT_STREQ(back.GetAt(1), L"a");
  EXPECT_EQ(back.GetAt(3), nullptr);
  // Cut inside the third text: the first two stay.
  file.Seek(0, 0);
  std::vector<uint8_t> bytes(file.GetData(), file.GetData() + 4 + 6 + 6 + 5);
  EMemoryFile cut;
  cut.SetBufferLength(64);
  cut.Write(bytes.data(), bytes.size());
  cut.Seek(0, 0);
  BVSStrTagArray partial;
  EXPECT_EQ(partial.ReadTags(&cut, &context), 1);
  EXPECT_EQ(partial.GetLength(), 2u);
  // A count the file cannot hold is refused before anything is read.
  const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EMemoryFile hostile;
  hostile.SetBufferLength(16);
  hostile.Write(huge, sizeof huge);
  hostile.Seek(0, 0);
  BVSStrTagArray refused;
  EXPECT_EQ(refused.ReadTags(&hostile, &context), 1);
  EXPECT_EQ(refused.GetLength(), 0u);
}

TEST(TagArray, OwnedCopiesStartAgainAfterRemoveAll) {
  BVSStrBufTagArray tags;
  std::wstring text = L"name";
  EXPECT_EQ(tags.AddTag(text.c_str()), 0);
  text = L"xxxx";
  EXPECT_EQ(tags.FindTag(L"name"), 0);
  tags.RemoveAll();
  EXPECT_EQ(tags.AddTag(L"other"), 0);
}

// Copies of every length around the kept block sizes, freed and taken again over several
// fillings: each text must stay whole while the blocks of the previous filling are reused.
TEST(TagArray, OwnedCopiesOfEveryLengthSurviveRefilling) {
  BVSStrBufTagArray tags;
  for (int filling = 0; filling < 3; ++filling) {
    std::vector<std::wstring> texts;
    for (std::size_t length = 0; length < 90; ++length) {
      std::wstring text(length, L'a');
      for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<wchar_t>(L'a' + (i + filling + length) % 26);
      texts.push_back(text);
      std::wstring source = text;
      ASSERT_EQ(tags.AddTag(source.c_str()), static_cast<int>(length));
      source.assign(length, L'#');  // the table holds its own copy
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_EQ(std::wstring(tags.GetAt(static_cast<std::uint32_t>(i))), texts[i]) << "filling " << filling;
      EXPECT_EQ(tags.FindTag(texts[i].c_str()), static_cast<int>(i));
    }
    EXPECT_EQ(tags.FindTag(L"#"), -1);
    tags.RemoveAll();
    EXPECT_EQ(tags.GetLength(), 0u);
    EXPECT_EQ(tags.FindTag(L""), -1);
  }
}

// Lookups skip tables with no text starting like the probe: every probe must still find an
// equal text when there is one, with first units that share their low bits, duplicates, null
// entries and tables emptied and filled again.
TEST(TagArray, LookupsAgreeWithAPlainScan) {
  const std::vector<std::wstring> texts = {L"", L"a", L"ab", L"b", L"!", L"!a", L"\u3061", L"\u3061a",
                                           L"A", L"a!", L"\u0161", L"zz", L"~"};
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  BVSStrBufTagArray tags;
  std::vector<const wchar_t *> added;  // nullptr for a null entry
  for (int round = 0; round < 200; ++round) {
    if (next(16) == 0) {
      tags.RemoveAll();
      added.clear();
    }
    const std::uint32_t pick = next(static_cast<std::uint32_t>(texts.size()) + 1);
    const wchar_t *text = pick == texts.size() ? nullptr : texts[pick].c_str();
    ASSERT_EQ(tags.AddTag(text), static_cast<int>(added.size()));
    added.push_back(text);
    for (const std::wstring &probe : texts) {
      bool present = false;
      for (const wchar_t *a : added) present = present || probe == (a != nullptr ? a : L"");
      const int found = tags.FindTag(probe.c_str());
      ASSERT_EQ(found >= 0, present) << "round " << round;
      if (found >= 0) {
        const wchar_t *at = added[static_cast<std::size_t>(found)];
        EXPECT_EQ(probe, at != nullptr ? at : L"");
      }
    }
  }
}

// Owned-copy tables answer through a hash index: every probe must give the very index the
// sorted search of the base class gives, over tables growing past several index sizes, with
// duplicates (the sorted search picks one of them), null entries, texts that share their
// first units, emptying and refilling, and entries the base class added itself (ReadTags).
TEST(TagArray, HashedLookupsGiveTheSortedSearchesIndex) {
  std::vector<std::wstring> texts = {L"", L"a", L"b", L"ab", L"ba", L"\u3061", L"x1", L"x10", L"aa"};
  for (int i = 0; i < 300; ++i) texts.push_back(L"n" + std::to_wstring(i * 7919 % 1000));
  std::uint32_t seed = 777;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const auto agree = [&texts](const BVSStrBufTagArray &tags, const char *when) {
    const BVSStrTagArray &sorted = tags;
    for (const std::wstring &probe : texts) {
      const int expected = sorted.FindTag(probe.c_str());
      ASSERT_EQ(tags.FindTag(probe.c_str()), expected) << when;
      ASSERT_EQ(tags.FindTag(probe.c_str(), BVSStrBufTagArray::HashOf(probe.c_str())), expected) << when;
    }
    ASSERT_EQ(tags.FindTag(nullptr), sorted.FindTag(nullptr)) << when;
  };
  BVSStrBufTagArray tags;
  for (int filling = 0; filling < 4; ++filling) {
    // Distinct texts first (the index answers), then duplicates among them.
    std::vector<std::wstring> order(texts.begin(), texts.end());
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[next(static_cast<std::uint32_t>(i))]);
    const std::size_t distinct = filling == 3 ? 5 : order.size() - next(40);
    for (std::size_t i = 0; i < distinct; ++i) {
      ASSERT_EQ(tags.AddTag(order[i].c_str()), static_cast<int>(i));
      if (i % 37 == 0) agree(tags, "distinct");
    }
    agree(tags, "all distinct");
    if (filling != 2) {
      for (int d = 0; d < 6; ++d) {
        tags.AddTag(next(5) == 0 ? nullptr : order[next(static_cast<std::uint32_t>(distinct))].c_str());
        agree(tags, "with duplicates");
      }
    }
    tags.RemoveAll();
    agree(tags, "emptied");
  }
  // Entries read back by the base class borrow their texts and bypass the index.
  ContextDouble context;
  BVSStrTagArray source;
  for (const wchar_t *text : {L"q", L"r", L"s"}) source.AddTag(text);
  EMemoryFile file;
  file.SetBufferLength(64);
  ASSERT_EQ(source.WriteTags(&file), 0);
  file.Seek(0, 0);
  tags.AddTag(L"p");
  ASSERT_EQ(tags.ReadTags(&file, &context), 0);
  tags.AddTag(L"t");
  texts.insert(texts.end(), {L"p", L"q", L"r", L"s", L"t"});
  agree(tags, "read back");
  EXPECT_EQ(tags.FindTag(L"r"), 2);
  EXPECT_EQ(tags.FindTag(L"t"), 4);
}


// A table copied whole answers every lookup as one filled tag by tag, and goes on doing so as
// both grow: over distinct texts, duplicates, null entries, an empty table and one that needs
// several index sizes. The copy owns its texts and drops what it held before.
TEST(TagArray, ACopiedTableAnswersAsOneFilledTagByTag) {
  std::vector<std::wstring> pool = {L"", L"a", L"b", L"ab", L"\u3061", L"x1"};
  for (int i = 0; i < 200; ++i) pool.push_back(L"n" + std::to_wstring(i * 7919 % 1000));
  std::vector<int> large;
  for (int i = 0; i < 150; ++i) large.push_back(i % 3 == 0 ? 6 + i : 6 + (i * 37) % 200);
  const std::vector<std::vector<int>> shapes = {{}, {1, 2, 3, 4}, {1, 2, 1, 3}, {1, -1, 3, 0}, large};
  const auto agree = [&pool](const BVSStrBufTagArray &copied, const BVSStrBufTagArray &byTag, const char *when) {
    ASSERT_EQ(copied.GetLength(), byTag.GetLength()) << when;
    for (std::uint32_t i = 0; i < byTag.GetLength(); ++i) {
      const wchar_t *a = copied.GetAt(i), *b = byTag.GetAt(i);
      ASSERT_EQ(a == nullptr, b == nullptr) << when << " entry " << i;
      if (b != nullptr) {
        ASSERT_EQ(std::wstring(a), std::wstring(b)) << when << " entry " << i;
      }
    }
    std::vector<std::wstring> probes = pool;
    probes.insert(probes.end(), {L"stale", L"later", L"zz"});
    for (const std::wstring &probe : probes) {
      const int expected = byTag.FindTag(probe.c_str());
      ASSERT_EQ(copied.FindTag(probe.c_str()), expected) << when;
      ASSERT_EQ(copied.FindTag(probe.c_str(), BVSStrBufTagArray::HashOf(probe.c_str())), expected) << when;
      const BVSStrTagArray &sorted = copied;
      ASSERT_EQ(sorted.FindTag(probe.c_str()), static_cast<const BVSStrTagArray &>(byTag).FindTag(probe.c_str())) << when;
    }
    ASSERT_EQ(copied.FindTag(nullptr), byTag.FindTag(nullptr)) << when;
  };
  for (const std::vector<int> &shape : shapes) {
    BVSStrBufTagArray source, byTag, copied;
    for (const int pick : shape) {
      std::wstring text = pick < 0 ? L"" : pool[static_cast<std::size_t>(pick)];
      source.AddTag(pick < 0 ? nullptr : text.c_str());
      byTag.AddTag(pick < 0 ? nullptr : text.c_str());
    }
    for (int i = 0; i < 40; ++i) copied.AddTag((L"stale" + std::to_wstring(i)).c_str());
    ASSERT_TRUE(copied.CopyTable(source));
    source.RemoveAll();
    source.AddTag(L"zz");
    agree(copied, byTag, "copied");
    for (const wchar_t *more : {L"later", L"a", L"later"}) {
      ASSERT_EQ(copied.AddTag(more), byTag.AddTag(more));
      agree(copied, byTag, "grown");
    }
  }
}

}  // namespace
