// Path arithmetic of SString and table-driven replacement of substrings.
#include <cstdint>

#include "system/string/s_string.h"

namespace SSystem {

namespace {

inline bool IsSeparator(uint32_t c, wchar_t separator) {
  return c != 0 && (c == '/' || c == '\\' || c == static_cast<uint32_t>(separator));
}

// Index of the last separator, or -1.
int64_t LastSeparator(const char16_t *text, uint32_t n, wchar_t separator) {
  for (int64_t i = static_cast<int64_t>(n) - 1; i >= 0; --i) {
    if (IsSeparator(text[i], separator)) return i;
  }
  return -1;
}

SString EmptyString() {
  SString s;
  s.AssignUTF16(u"", 0);
  return s;
}

}  // namespace

SString SString::GetFileDirectoryPart(wchar_t separator) const {
  int64_t last = LastSeparator(items, count, separator);
  if (last < 0) return EmptyString();
  SString result;
  result.AssignUTF16(items, last + 1);
  return result;
}

SString SString::GetFileTitlePart(wchar_t separator) const {
  int64_t start = LastSeparator(items, count, separator) + 1;
  int64_t end = count;
  for (int64_t i = static_cast<int64_t>(count) - 1; i >= start; --i) {
    if (items[i] == '.') {
      end = i;
      break;
    }
  }
  if (end == start) return EmptyString();
  SString result;
  result.AssignUTF16(items + start, end - start);
  return result;
}

SString SString::GetFileRootPart(wchar_t separator) const {
  for (uint32_t i = 0; i < count; ++i) {
    if (IsSeparator(items[i], separator)) break;
    if (items[i] == ':') {
      SString result;
      result.AssignUTF16(items, i + 1);
      return result;
    }
  }
  return EmptyString();
}

SString SString::CombinePath(const wchar_t *relative, wchar_t separator) const {
  if (relative == nullptr || relative[0] == 0) return *this;
  SString result;
  for (uint32_t i = 0;; ++i) {
    uint32_t c = static_cast<uint32_t>(relative[i]);
    if (c == ':') {
      result.AssignWide(relative);  // rooted: taken as it is
      return result;
    }
    if (c == 0 || IsSeparator(c, separator)) {
      if (c != 0 && i == 0) {
        if (IsSeparator(static_cast<uint32_t>(relative[1]), separator)) {
          result.AssignWide(relative);  // two separators: a network or URL path
          return result;
        }
        // One separator: below the base's root.
        result = GetFileRootPart('\\');
        uint32_t rootLength = result.count;
        if (relative[0] == '/' && count >= rootLength + 2 && items[rootLength] == '/' &&
            items[rootLength + 1] == '/') {
          result += L"/";
        }
        result += relative;
        return result;
      }
      break;
    }
  }
  result = *this;
  if (count != 0) {
    uint32_t last = items[count - 1];
    if (!IsSeparator(last, separator)) {
      wchar_t sep[2] = {separator, 0};
      result += sep;
    }
  }
  result += relative;
  return result;
}

SString SString::MakeRelativePath(const wchar_t *target, int64_t maxParentSteps,
                                  wchar_t separator) const {
  SString result;
  if (target == nullptr || target[0] == 0) return result;
  uint64_t targetLength = WideTextLength(target);
  uint64_t baseLength = count;
  uint64_t t = 0;
  uint64_t tpos = 0;
  uint64_t bpos = 0;
  for (;;) {
    uint64_t e = t;
    while (e < targetLength && !IsSeparator(static_cast<uint32_t>(target[e]), separator)) ++e;
    // The whole text up to e, earlier separators included, must match exactly.
    bool same = e <= baseLength;
    for (uint64_t i = 0; same && i < e; ++i) {
      same = static_cast<int64_t>(items[i]) == static_cast<int64_t>(target[i]);
    }
    if (!same) {
      tpos = bpos = t;
      break;
    }
    bool targetEnds = e == targetLength;
    bool baseEnds = e == baseLength;
    if (targetEnds && baseEnds) {
      tpos = bpos = e;
      break;
    }
    if (targetEnds && IsSeparator(items[e], separator)) {
      tpos = e;
      bpos = e + 1;
      break;
    }
    if (!baseEnds && !IsSeparator(items[e], separator)) {
      tpos = bpos = t;
      break;
    }
    if (e + 1 == targetLength) {
      tpos = bpos = e + 1;
      break;
    }
    t = e + 1;
  }
  // One parent step per remaining base segment.
  uint64_t steps = 0;
  for (uint64_t pos = bpos; pos < baseLength;) {
    uint64_t end = pos;
    while (end < baseLength && !IsSeparator(items[end], separator)) ++end;
    ++steps;
    pos = end + 1;
  }
  if (maxParentSteps >= 0 && steps > static_cast<uint64_t>(maxParentSteps)) {
    result.AssignWide(target);
    return result;
  }
  result.AssignUTF16(u"", 0);
  wchar_t step[4] = {L'.', L'.', separator, 0};
  for (uint64_t i = 0; i < steps; ++i) result += step;
  result.AppendWide(target + tpos, targetLength - tpos);
  return result;
}

void SString::NormalizePath(wchar_t separator) {
  if (items == nullptr) return;
  uint32_t segmentStart = 0;
  uint32_t previousStart = 0;  // start of the segment before the current one
  bool hasPrevious = false;
  uint32_t i = 0;
  while (i < count) {
    if (!IsSeparator(items[i], separator)) {
      ++i;
      continue;
    }
    uint32_t length = i - segmentStart;
    bool dot = length == 1 && items[segmentStart] == '.';
    bool dotDot = length == 2 && items[segmentStart] == '.' && items[segmentStart + 1] == '.';
    uint32_t removeFrom = 0;
    bool remove = false;
    if (dot) {
      removeFrom = segmentStart;
      remove = true;
    } else if (dotDot) {
      removeFrom = hasPrevious ? previousStart : segmentStart;
      remove = true;
    }
    if (remove) {
      uint32_t removeTo = i + 1;
      RemoveBetween(removeFrom, removeTo - removeFrom);
      items[count] = 0;
      // Rescan from the start of the removed part; recompute the segment before it.
      i = removeFrom;
      segmentStart = removeFrom;
      hasPrevious = false;
      previousStart = 0;
      if (removeFrom > 0) {
        uint32_t p = removeFrom - 1;  // the separator that ends the previous segment
        uint32_t s = p;
        while (s > 0 && !IsSeparator(items[s - 1], separator)) --s;
        previousStart = s;
        hasPrevious = true;
      }
      continue;
    }
    previousStart = segmentStart;
    hasPrevious = true;
    segmentStart = i + 1;
    ++i;
  }
  Invalidate();
}

SString SString::ReplaceStrings(const ReplaceEntry *table, uint32_t entries) const {
  if (table == nullptr || entries == 0 || items == nullptr) return *this;
  SString result;
  result.AssignUTF16(u"", 0);
  uint32_t copied = 0;
  uint32_t pos = 0;
  while (pos < count) {
    const ReplaceEntry *match = nullptr;
    uint32_t keyLength = 0;
    // Inclusive bounds, the middle rounded down: of two keys that both match ("a", "ab"),
    // the lower is tried first.
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(entries) - 1;
    while (lo <= hi) {
      const int64_t mid = (lo + hi) / 2;
      const wchar_t *key = table[mid].key;
      uint32_t k = 0;
      int64_t diff = 0;
      for (;; ++k) {
        if (key == nullptr || key[k] == 0) break;
        int64_t unit = pos + k < count ? items[pos + k] : 0;
        diff = unit - static_cast<int64_t>(key[k]);
        if (diff != 0) break;
      }
      if (diff == 0 && k > 0) {
        match = &table[mid];
        keyLength = k;
        break;
      }
      if (diff < 0) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    if (match == nullptr) {
      ++pos;
      continue;
    }
    result.AppendUTF16(items + copied, pos - copied);
    if (match->replacement != nullptr) result.AppendWide(match->replacement, WideTextLength(match->replacement));
    pos += keyLength;
    copied = pos;
  }
  result.AppendUTF16(items + copied, count - copied);
  return result;
}

}  // namespace SSystem
