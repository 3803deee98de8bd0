// The "sequence" element of a track: the frame table as entries separated by " / ". Shared by
// the tracks with a frame table; included by their sources only.
#pragma once

#include <algorithm>
#include <climits>

#include "scene3d/composer/sequencer/s3d_track_values.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

// The text of the first text or character-data child, or null.
inline const SSystem::SString *SequenceText(const SSystem::SXMLDocument &element) {
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element.GetChildAt(i);
    if (child != nullptr &&
        (child->type == SSystem::SXMLDocument::xmlText ||
         child->type == SSystem::SXMLDocument::xmlCDATA)) {
      return &child->contents;
    }
  }
  return nullptr;
}

// parse(text, value) -> bool reads one entry.
template <uint32_t N, class Parse>
void ReadTrackTable(S3DTrackValues<N> &values, const SSystem::SXMLDocument &element, Parse parse) {
  const int64_t duration = std::max<int64_t>(0, element.GetAttrInteger(L"duration", 0));
  values.firstFrame = static_cast<int32_t>(
      std::clamp<int64_t>(element.GetAttrInteger(L"first_frame", 0), INT32_MIN, INT32_MAX));
  if (duration == 0 || !values.Reserve(duration, false)) {
    values.DropTable();
    return;
  }
  values.table.resize(static_cast<size_t>(duration), typename S3DTrackValues<N>::Value{});
  values.tableValid = true;
  const SSystem::SString *text = SequenceText(element);
  if (text == nullptr) return;
  const char16_t *units = text->GetText();
  const uint32_t length = text->GetLength();
  uint32_t position = 0;
  for (int64_t entry = 0; entry < duration; ++entry) {
    while (position < length && units[position] <= 32) ++position;
    if (position >= length) break;
    uint32_t end = position;
    while (end < length && units[end] != u'/') ++end;
    SSystem::SString piece;
    piece.AppendUTF16(units + position, end - position);
    typename S3DTrackValues<N>::Value value{};
    // A token that does not parse leaves its entry as it was.
    if (parse(piece, value)) values.table[static_cast<size_t>(entry)] = value;
    position = end < length ? end + 1 : end;
  }
}

// format(out, value) appends one entry.
template <uint32_t N, class Format>
void WriteTrackTable(const S3DTrackValues<N> &values, SSystem::SXMLDocument &element,
                     Format format) {
  if (!values.tableValid) return;
  element.SetAttrInteger(L"duration", static_cast<int64_t>(values.table.size()));
  element.SetAttrInteger(L"first_frame", values.firstFrame);
  SSystem::SString text;
  for (const auto &value : values.table) {
    format(text, value);
    text += L" / ";
  }
  element.AddTextElement(text.IsNull() ? L"" : text.GetWideCharArray());
}

// Fills the table entries of segments jFirst + 1 .. jLast (the entry of keyframe jFirst's
// frame must be set by the caller): compute(j, frame, eased) gives the value in segment j.
template <uint32_t N, class KeyFrames, class Compute>
void FillTrackTable(S3DTrackValues<N> &values, const KeyFrames &keyframes, uint64_t jFirst,
                    uint64_t jLast, Compute compute) {
  for (uint64_t j = jFirst + 1; j <= jLast && j < keyframes.size(); ++j) {
    const int64_t startIndex =
        static_cast<int64_t>(keyframes[j - 1].frame) - values.firstFrame + 1;
    const int64_t endIndex = static_cast<int64_t>(keyframes[j].frame) - values.firstFrame;
    for (int64_t i = std::max<int64_t>(startIndex, 0);
         i <= endIndex && static_cast<uint64_t>(i) < values.table.size(); ++i) {
      const double frame = static_cast<double>(values.firstFrame) + static_cast<double>(i);
      values.table[static_cast<size_t>(i)] = compute(j, frame);
    }
  }
}

}  // namespace MovenaGL
