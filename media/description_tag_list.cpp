#include "media/description_tag_list.h"

#include <string>

#include "system/string/s_string_parser.h"

namespace OLBIN {

using SSystem::SString;
using SSystem::SStringParser;

const wchar_t *const DescriptionTagList::kStandardTagNames[standardTagCount] = {
    L"title",        L"vocal-player", L"composer",       L"arranger", L"source",
    L"track",        L"release-date", L"genre",          L"rewind-point",
    L"end-loop-point", L"hot-spot",   L"resolution",     L"comment",  L"words",
    L"reference-file",
};

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsBreak(char16_t u) { return u == u'\r' || u == u'\n'; }

// A cursor over the value's units (the string outlives the cursor).
void AttachValue(SStringParser &cursor, const SString &value) {
  cursor.AttachText(value.GetText(), value.GetLength());
}

// White space, an optional sign, decimal digits. False when no number stands there.
bool ReadNumber(SStringParser &cursor, int64_t &number) {
  const int32_t type = cursor.ParseNumberPrefix(0);
  if (type == SStringParser::numberInvalid) return false;
  number = cursor.ParseIntegerDigits(type);
  return true;
}

}  // namespace

DescriptionTagList::~DescriptionTagList() {
  Remove(0, tags_.count);
  tags_.Free();
}

DescriptionTagList::Tag *DescriptionTagList::AppendTag() {
  Tag *tag = new Tag;
  if (tags_.Add(tag) < 0) {
    delete tag;
    return nullptr;
  }
  return tag;
}

void DescriptionTagList::Remove(uint32_t index, uint32_t count) {
  if (index >= tags_.count) return;
  if (count > tags_.count - index) count = tags_.count - index;
  for (uint32_t i = index; i < index + count; ++i) {
    delete tags_[i];
    tags_[i] = nullptr;
  }
  tags_.RemoveBetween(index, count);
}

void DescriptionTagList::AddTag(uint32_t index, const wchar_t *value) {
  if (index >= standardTagCount) return;
  Tag *tag = AppendTag();
  if (tag == nullptr) return;
  tag->name.AssignWide(kStandardTagNames[index]);
  tag->value.AssignWide(value != nullptr ? value : L"");
}

const DescriptionTagList::Tag *DescriptionTagList::FindTag(const wchar_t *name) const {
  const uint32_t length = SSystem::WideTextLength(name);
  for (uint32_t i = 0; i < tags_.count; ++i) {
    const SString &tagName = tags_[i]->name;
    if (tagName.GetLength() != length) continue;
    uint32_t k = 0;
    while (k < length && static_cast<uint32_t>(tagName.GetText()[k]) == static_cast<uint32_t>(name[k])) ++k;
    if (k == length) return tags_[i];
  }
  return nullptr;
}

void DescriptionTagList::Parse(const wchar_t *text) {
  Remove(0, tags_.count);
  if (text == nullptr) return;
  // Format begins its text with a byte-order mark; without stepping over it here, every
  // description this list wrote would come back as one "comment".
  if (static_cast<uint32_t>(text[0]) == kByteOrderMark) ++text;
  if (text[0] != L'#') {
    if (Tag *tag = AppendTag()) {
      tag->name.AssignWide(kStandardTagNames[tagComment]);
      tag->value.AssignWide(text);
    }
    return;
  }

  const SString units(text);
  const char16_t *t = units.GetText();
  const uint64_t length = units.GetLength();
  SStringParser cursor;
  cursor.AttachText(t, length);
  std::u16string value;
  while (cursor.PassSpace() && cursor.CurrentChar() == u'#') {
    cursor.SetPosition(cursor.GetPosition() + 1);
    Tag *tag = AppendTag();
    if (tag == nullptr) return;
    if (cursor.PassSpace()) {
      const uint64_t start = cursor.MarkIndex();
      cursor.PassToSpace();
      tag->name = cursor.GetStringFrom(start);
    }
    if (cursor.PassLine() == 0) return;  // no line after the tag line: empty value

    // The value runs to the next line that begins with a single '#'; a line beginning with
    // "##" stands for one beginning with '#'.
    value.clear();
    uint64_t mark = cursor.GetPosition();
    uint64_t end = length;
    while (!cursor.IsEnd()) {
      const uint64_t line = cursor.GetPosition();
      if (t[line] == u'#') {
        if (line + 1 >= length || t[line + 1] != u'#') {
          end = line;
          break;
        }
        value.append(t + mark, t + line);
        mark = line + 1;
      }
      if (cursor.PassLine() == 0) break;
    }
    value.append(t + mark, t + end);
    tag->value.AssignUTF16(value.data(), static_cast<int64_t>(value.size()));
    cursor.SetPosition(end);
  }
}

void DescriptionTagList::Format(SString &out) const {
  std::u16string text(1, kByteOrderMark);
  for (uint32_t i = 0; i < tags_.count; ++i) {
    const Tag &tag = *tags_[i];
    text += u'#';
    text.append(tag.name.GetText(), tag.name.GetLength());
    text += u"\r\n";
    // Every value line that begins with '#' gets a second one, so that it does not read
    // back as a tag line; a value's first line counts, and so does a line after a lone CR
    // or LF, which the reader also takes as a line break.
    const char16_t *v = tag.value.GetText();
    const uint32_t n = tag.value.GetLength();
    uint32_t from = 0;
    for (uint32_t k = 0; k < n; ++k) {
      if (v[k] != u'#' || (k > 0 && !IsBreak(v[k - 1]))) continue;
      text.append(v + from, v + k + 1);
      text += u'#';
      from = k + 1;
    }
    text.append(v + from, v + n);
    if (text.size() < 2 || text[text.size() - 2] != u'\r' || text.back() != u'\n') text += u"\r\n";
  }
  out.AssignUTF16(text.data(), static_cast<int64_t>(text.size()));
}

int64_t DescriptionTagList::GetRewindPoint(uint32_t n) const {
  const Tag *tag = FindTag(kStandardTagNames[tagRewindPoint]);
  if (tag == nullptr || tag->value.IsEmpty()) return -1;
  SStringParser cursor;
  AttachValue(cursor, tag->value);
  const char16_t *t = tag->value.GetText();
  const uint64_t length = tag->value.GetLength();
  for (uint32_t entry = 0; entry < n; ++entry) {
    uint64_t p = cursor.GetPosition();
    while (p < length && t[p] != u',') ++p;
    if (p >= length) return -1;
    cursor.SetPosition(p + 1);
  }
  int64_t number = 0;
  return ReadNumber(cursor, number) ? number : -1;
}

int64_t DescriptionTagList::GetEndLoopPoint() const {
  const Tag *tag = FindTag(kStandardTagNames[tagEndLoopPoint]);
  if (tag == nullptr || tag->value.IsEmpty()) return GetRewindPoint(1);
  SStringParser cursor;
  AttachValue(cursor, tag->value);
  int64_t number = 0;
  return ReadNumber(cursor, number) ? number : -1;
}

int32_t DescriptionTagList::GetHotSpot(Point &point) const {
  point = {0, 0};
  const Tag *tag = FindTag(kStandardTagNames[tagHotSpot]);
  if (tag == nullptr || tag->value.IsEmpty()) return 1;
  SStringParser cursor;
  AttachValue(cursor, tag->value);
  int64_t number = 0;
  if (!ReadNumber(cursor, number)) return 1;
  point.x = static_cast<int32_t>(number);
  if (!cursor.PassSpace() || cursor.CurrentChar() != u',') return 1;
  cursor.SetPosition(cursor.GetPosition() + 1);
  if (!ReadNumber(cursor, number)) return 1;
  point.y = static_cast<int32_t>(number);
  return 0;
}

}  // namespace OLBIN
