// The description tag list: parsing, formatting and the loop-point and hot-spot getters.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "media/description_tag_list.h"

namespace {

using OLBIN::DescriptionTagList;
using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

std::u16string Text(const SSystem::SString &s) {
  return s.GetText() == nullptr ? std::u16string() : std::u16string(s.GetText(), s.GetLength());
}

Pairs TagsOf(const DescriptionTagList &list) {
  Pairs out;
  for (uint32_t i = 0; i < list.GetCount(); ++i) {
    out.emplace_back(Text(list.GetTag(i)->name), Text(list.GetTag(i)->value));
  }
  return out;
}

std::u16string Formatted(const DescriptionTagList &list) {
  SSystem::SString out;
  list.Format(out);
  return Text(out);
}

TEST(DescriptionTagList, ParsesTheDocumentedTexts) {
  struct Row {
    const wchar_t *text;
    Pairs tags;
  };
  const Row rows[] = {
      {L"abc", {{u"comment", u"abc"}}},
      {L"", {{u"comment", u""}}},
      {L" #t\nv", {{u"comment", u" #t\nv"}}},
      {L"#title\r\nA\r\n#genre\r\nB", {{u"title", u"A\r\n"}, {u"genre", u"B"}}},
      {L"#t\r\nx\r\n##y\r\n", {{u"t", u"x\r\n#y\r\n"}}},
      {L"#a b c\nv", {{u"a", u"v"}}},
      {L"#t", {{u"t", u""}}},
      {L"#\nname\nv", {{u"name", u"v"}}},
      {L"#a\n#b\nv\r#c\r\n\r\n", {{u"a", u""}, {u"b", u"v\r"}, {u"c", u"\r\n"}}},
      {L"#a\nx\n\n  #b\ny", {{u"a", u"x\n\n  #b\ny"}}},  // '#' must stand first
      {L"#a\n##\n#", {{u"a", u"#\n"}, {u"", u""}}},
      {L"#t\n\U0001F600x", {{u"t", u"\U0001F600x"}}},
  };
  for (const Row &row : rows) {
    DescriptionTagList list;
    list.Parse(row.text);
    EXPECT_EQ(TagsOf(list), row.tags) << "text of " << std::wstring(row.text).size() << " chars";
  }
  DescriptionTagList list;
  list.Parse(L"#x\ny");
  list.Parse(nullptr);
  EXPECT_EQ(list.GetCount(), 0u);
}

TEST(DescriptionTagList, FormatsAndReadsBack) {
  DescriptionTagList list;
  list.Parse(L"#t\r\nx\r\n##y\r\n");
  const std::u16string text = Formatted(list);
  EXPECT_EQ(text, u"\uFEFF#t\r\nx\r\n##y\r\n");

  for (const std::u16string &form : {text, text.substr(1)}) {
    DescriptionTagList again;
    again.Parse(std::wstring(form.begin(), form.end()).c_str());
    EXPECT_EQ(TagsOf(again), (Pairs{{u"t", u"x\r\n#y\r\n"}}));
  }

  DescriptionTagList added;
  added.AddTag(DescriptionTagList::tagTitle, L"no break");
  added.AddTag(DescriptionTagList::tagComment, nullptr);
  added.AddTag(DescriptionTagList::tagGenre, L"ends\r\n");
  added.AddTag(15, L"outside the table");  // adds nothing
  EXPECT_EQ(Formatted(added), u"\uFEFF#title\r\nno break\r\n#comment\r\n#genre\r\nends\r\n");
}

TEST(DescriptionTagList, ValuesWithTagMarksSurviveFormatAndParse) {
  // Lines of a value that begin with '#', also the first line and lines after a lone CR or
  // LF, come back as they were.
  const wchar_t *values[] = {L"#first\r\n", L"a\n#b\r\n", L"a\r#b\r\n", L"x\r\n##y\r\n",
                             L"#\r\n", L"## two\r\n#\r\n"};
  DescriptionTagList list;
  for (const wchar_t *value : values) list.AddTag(DescriptionTagList::tagWords, value);
  const std::u16string text = Formatted(list);
  DescriptionTagList again;
  again.Parse(std::wstring(text.begin(), text.end()).c_str());
  ASSERT_EQ(again.GetCount(), std::size(values));
  for (uint32_t i = 0; i < again.GetCount(); ++i) {
    const std::wstring expected = values[i];
    EXPECT_EQ(Text(again.GetTag(i)->value), std::u16string(expected.begin(), expected.end())) << i;
  }
}

TEST(DescriptionTagList, LoopPoints) {
  DescriptionTagList list;
  list.Parse(L"#rewind-point\r\n100, 2000\r\n");
  EXPECT_EQ(list.GetRewindPoint(0), 100);
  EXPECT_EQ(list.GetRewindPoint(1), 2000);
  EXPECT_EQ(list.GetRewindPoint(2), -1);
  EXPECT_EQ(list.GetEndLoopPoint(), 2000);

  list.Parse(L"#end-loop-point\nx\n#rewind-point\n1,2\n");
  EXPECT_EQ(list.GetEndLoopPoint(), -1);  // no fall-back when the tag has text
  list.Parse(L"#end-loop-point\n - 44\n#rewind-point\n1,2\n");
  EXPECT_EQ(list.GetEndLoopPoint(), -44);
  list.Parse(L"#end-loop-point\n#rewind-point\n1,2\n");
  EXPECT_EQ(list.GetEndLoopPoint(), 2);
  list.Parse(L"#rewind-point\n7,,x\n");
  EXPECT_EQ(list.GetRewindPoint(1), -1);
  list.Parse(L"#comment\n5\n");
  EXPECT_EQ(list.GetRewindPoint(0), -1);
  EXPECT_EQ(list.GetEndLoopPoint(), -1);
}

TEST(DescriptionTagList, HotSpot) {
  struct Row {
    const wchar_t *value;
    int32_t result, x, y;
  };
  const Row rows[] = {
      {L"12,-3", 0, 12, -3}, {L"12", 1, 12, 0},     {L" 4 , 5\r\n", 0, 4, 5},
      {L"4;5", 1, 4, 0},     {L"x,5", 1, 0, 0},     {L"4,", 1, 4, 0},
  };
  for (const Row &row : rows) {
    DescriptionTagList list;
    list.AddTag(DescriptionTagList::tagHotSpot, row.value);
    DescriptionTagList::Point point{7, 7};
    EXPECT_EQ(list.GetHotSpot(point), row.result) << std::wstring(row.value).size();
    EXPECT_EQ(point.x, row.x);
    EXPECT_EQ(point.y, row.y);
  }
  DescriptionTagList empty;
  DescriptionTagList::Point point{7, 7};
  EXPECT_EQ(empty.GetHotSpot(point), 1);
  EXPECT_EQ(point.x, 0);
}

TEST(DescriptionTagList, GettersMatchWholeNamesOnly) {
  // Names that only begin with a standard name, or differ in case, are other tags.
  DescriptionTagList list;
  list.Parse(L"#hot-spots\r\n5,6\r\n#Hot-Spot\r\n7,8\r\n#hot-spot\r\n1,2\r\n#rewind-point-old\r\n9\r\n");
  DescriptionTagList::Point point{0, 0};
  EXPECT_EQ(list.GetHotSpot(point), 0);
  EXPECT_EQ(point.x, 1);
  EXPECT_EQ(point.y, 2);
  EXPECT_EQ(list.GetRewindPoint(0), -1);
  EXPECT_EQ(list.GetEndLoopPoint(), -1);
}

TEST(DescriptionTagList, HotSpotWrittenByFormatReadsBackThroughParse) {
  // The image encoder's form: x, a comma and y in decimal, no spaces.
  DescriptionTagList written;
  written.AddTag(DescriptionTagList::tagHotSpot, L"12,-3");
  const std::u16string text = Formatted(written);
  ASSERT_EQ(text.front(), u'\uFEFF');
  DescriptionTagList read;
  read.Parse(std::wstring(text.begin(), text.end()).c_str());
  DescriptionTagList::Point point{};
  EXPECT_EQ(read.GetHotSpot(point), 0);
  EXPECT_EQ(point.x, 12);
  EXPECT_EQ(point.y, -3);
}

TEST(DescriptionTagList, RemoveCutsAtTheEnd) {
  DescriptionTagList list;
  for (uint32_t i = 0; i < 3; ++i) list.AddTag(i, L"v");
  list.Remove(5, 1);
  EXPECT_EQ(list.GetCount(), 3u);
  list.Remove(1, 10);
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(Text(list.GetTag(0)->name), u"title");
  EXPECT_EQ(list.GetTag(1), nullptr);
}

}  // namespace
