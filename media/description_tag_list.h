// The tagged text of a media container's description: lines "#name" each followed by the
// lines of its value. Parsed into name/value pairs, written back as text, and asked for the
// loop points of a sound and the hot spot of an image.
#pragma once

#include <cstdint>

#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace OLBIN {

class DescriptionTagList {
 public:
  struct Tag {
    SSystem::SString name;
    SSystem::SString value;
  };

  // Indexes into the standard tag names.
  enum StandardTag : uint32_t {
    tagTitle = 0,
    tagVocalPlayer = 1,
    tagComposer = 2,
    tagArranger = 3,
    tagSource = 4,
    tagTrack = 5,
    tagReleaseDate = 6,
    tagGenre = 7,
    tagRewindPoint = 8,
    tagEndLoopPoint = 9,
    tagHotSpot = 10,
    tagResolution = 11,
    tagComment = 12,
    tagWords = 13,
    tagReferenceFile = 14,
    standardTagCount = 15,
  };
  static const wchar_t *const kStandardTagNames[standardTagCount];

  struct Point {
    int32_t x;
    int32_t y;
  };

  DescriptionTagList() = default;
  ~DescriptionTagList();
  DescriptionTagList(const DescriptionTagList &) = delete;
  DescriptionTagList &operator=(const DescriptionTagList &) = delete;

  // Replaces the list by the tags of the text; null leaves it empty. A text that does not
  // begin with '#' (after one leading U+FEFF, which Format writes) is one "comment" tag.
  void Parse(const wchar_t *text);
  // The text form: U+FEFF, then for each tag "#name" CR LF and the value ending in CR LF.
  void Format(SSystem::SString &out) const;
  // Appends a tag with a standard name (index 0 to 14; other indexes add nothing) and the
  // value (null: empty), even when the name is present already.
  void AddTag(uint32_t index, const wchar_t *value);

  // Entry n of the first "rewind-point" value's comma-separated list; -1 when missing.
  int64_t GetRewindPoint(uint32_t n) const;
  // The first "end-loop-point" number; without that tag (or text), rewind point 1.
  int64_t GetEndLoopPoint() const;
  // The first "hot-spot" value "x,y": 0 when both were read, else 1 (coordinates not read
  // stay 0).
  int32_t GetHotSpot(Point &point) const;

  // Destroys `count` tags from `index` on (cut at the end); later tags move down.
  void Remove(uint32_t index, uint32_t count);

  uint32_t GetCount() const { return tags_.count; }
  const Tag *GetTag(uint32_t index) const { return index < tags_.count ? tags_[index] : nullptr; }
  // The first tag of that name (compared exactly), or null.
  const Tag *FindTag(const wchar_t *name) const;

 private:
  Tag *AppendTag();

  SSystem::SPointerArray<Tag> tags_;
};

}  // namespace OLBIN
