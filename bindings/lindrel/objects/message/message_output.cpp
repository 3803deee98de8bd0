// OutputMessage: plain runs laid out as timed glyphs, backslash escapes between them, the
// roll-back of an escape whose element did not fit, and the page that fills up.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "system/memory/script_limits.h"
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "bindings/lindrel/objects/sprite/saved_sprite_io.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "system/platform/port_log.h"

namespace {

constexpr size_t kNone = std::wstring::npos;
// Characters of one plain run laid out in one call (some 20 ms of layout).
constexpr size_t kLayoutSliceUnits = 16384;

// Places where an element starts are kept about this far apart in the kept text.
constexpr size_t kKeptTextBreakStep = 65536;
// A cut leaves this much room below the saved record's limit, so that a game writing on at the
// limit does not move the whole text again with every output.
constexpr size_t kKeptTextCutRoom = size_t{1} << 20;

const char *Code(int32_t code) { return BVSContext::ResultCode(code); }

size_t Utf16Units(const std::wstring &text, size_t from, size_t to) {
  return static_cast<size_t>(BVSSpriteObjects::SavedTextUnits(text.data() + from, to - from));
}

// A whole field as a number (base 10, or 16 for colours; blanks, a sign and in base 16 a "0x"
// prefix accepted), between -2^31 and 2^32 - 1; its low 32 bits.
bool ParseEscapeNumber(const std::wstring &field, int base, uint32_t *out) {
  if (field.empty()) return false;
  const wchar_t *begin = field.c_str();
  wchar_t *end = nullptr;
  errno = 0;
  const long long value = std::wcstoll(begin, &end, base);
  if (errno != 0 || end == begin || end != begin + field.size()) return false;
  if (value < -2147483648LL || value > 4294967295LL) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

// The position of the first of the characters at or after from, or kNone.
size_t FindAny(const std::wstring &text, size_t from, const wchar_t *any) {
  return from > text.size() ? kNone : text.find_first_of(any, from);
}

bool WordAt(const std::wstring &text, size_t at, const wchar_t *word) {
  return text.compare(at, std::wcslen(word), word) == 0;
}

}  // namespace

int32_t BVSMessageSprite::AddElement(const wchar_t *tag, const std::wstring &text, const wchar_t *attribute,
                                     const std::wstring &value) {
  SSystem::SXMLDocument element;
  element.type = SSystem::SXMLDocument::xmlTag;
  element.SetTag(tag);
  if (attribute != nullptr) element.SetAttrString(attribute, value.c_str());
  if (!text.empty()) element.AddTextElement(text.c_str());
  const int32_t result = GetBridge()->LayoutElement(&element);
  GetBridge()->VerticalAlignmentMessage();
  GetBridge()->Refresh();
  return result;
}

// One escape at p; after receives the position past it. pageFull is set when two backslashes
// met a full page.
const char *BVSMessageSprite::Escape(const std::wstring &text, size_t p, size_t *after, bool *pageFull) {
  MessageBridge *native = GetBridge();
  const size_t n = text.size();
  if (p + 1 >= n) {
    *after = n;  // a trailing lone backslash
    return nullptr;
  }
  const wchar_t c = text[p + 1];
  const MovenaGL::MGLFontStyle &font = native->GetFontStyle();
  auto reselect = [&](uint32_t flags, uint32_t size) -> const char * {
    const int32_t r = native->SelectOutputFont(flags, size, native->GetCurrentFace());
    return r != 0 ? Code(r) : nullptr;
  };
  auto element = [&](const wchar_t *tag, const std::wstring &body, const wchar_t *attribute,
                     const std::wstring &value) -> const char * {
    const int32_t r = AddElement(tag, body, attribute, value);
    return r != 0 ? Code(r) : nullptr;
  };
  *after = p + 2;
  switch (c) {
    case L'\\': {
      uint32_t laidOut = 0;
      if (const int32_t r = native->LayoutMessageRun(L"\\", &laidOut)) return Code(r);
      if (laidOut == 0) *pageFull = true;
      return nullptr;
    }
    case L'b':
      return reselect(font.nStyles | MovenaGL::MGLFontStyle::styleBold, font.nSize);
    case L'i':
      return reselect(font.nStyles | MovenaGL::MGLFontStyle::styleItalic, font.nSize);
    case L'n': {
      const wchar_t d = p + 2 < n ? text[p + 2] : 0;
      if (d == L':') {
        *after = p + 3;
        uint32_t laidOut = 0;
        const int32_t r = native->LayoutMessageRun(L"\n", &laidOut);
        return r != 0 ? Code(r) : nullptr;
      }
      if (d == L'b' || d == L'i') {
        *after = p + 3;
        const uint32_t bit = d == L'b' ? MovenaGL::MGLFontStyle::styleBold : MovenaGL::MGLFontStyle::styleItalic;
        return reselect(font.nStyles & ~bit, font.nSize);
      }
      if (d != L';') return nullptr;
      size_t at = p + 3;
      for (;;) {
        const size_t end = FindAny(text, at, L";:");
        if (end == kNone) return "Unterminated MessageSprite word group";
        if (const char *failed = element(L"word", text.substr(at, end - at), nullptr, L"")) return failed;
        at = end + 1;
        if (text[end] == L':') break;
      }
      *after = at;
      return nullptr;
    }
    default:
      break;
  }
  if (WordAt(text, p + 1, L"right:")) {
    native->OutputContext().typeAlignment = 1;
    *after = p + 7;
    return nullptr;
  }
  if (WordAt(text, p + 1, L"center:")) {
    native->OutputContext().typeAlignment = 2;
    *after = p + 8;
    return nullptr;
  }
  if (WordAt(text, p + 1, L"style;")) {
    const size_t end = FindAny(text, p + 7, L":");
    if (end == kNone) return "Unterminated MessageSprite style escape";
    *after = end + 1;
    return ApplyStyle(text.substr(p + 7, end - p - 7).c_str());
  }
  const bool atEnd = p + 2 >= n;
  const wchar_t d = atEnd ? 0 : text[p + 2];
  switch (c) {
    case L'f': {
      if (atEnd) return "Truncated MessageSprite font escape";
      if (d != L';') {
        *after = p + 3;
        SelectFontFace(styleCopy.font.strFace);
        return nullptr;
      }
      const size_t end = FindAny(text, p + 3, L":");
      if (end == kNone) return "Unterminated MessageSprite font escape";
      *after = end + 1;
      SelectFontFace(text.substr(p + 3, end - p - 3).c_str());
      return nullptr;
    }
    case L'r': {
      if (atEnd || d != L';') return "Invalid MessageSprite ruby escape";
      const size_t middle = FindAny(text, p + 3, L";");
      const size_t end = middle == kNone ? kNone : FindAny(text, middle + 1, L":");
      if (end == kNone) return "Unterminated MessageSprite ruby escape";
      *after = end + 1;
      return element(L"ruby", text.substr(p + 3, middle - p - 3), L"reading", text.substr(middle + 1, end - middle - 1));
    }
    case L'c': {
      if (atEnd) return "Truncated MessageSprite color escape";
      MovenaGL::MGLLetteringDecoration &decoration = native->OutputDecoration();
      if (d == L':') {
        decoration = styleCopy.decoration;
        *after = p + 3;
        return nullptr;
      }
      if (d != L';') return "Invalid MessageSprite color delimiter";
      const size_t end = FindAny(text, p + 3, L";:");
      if (end == kNone) return "Unterminated MessageSprite color escape";
      uint32_t body = 0;
      if (!ParseEscapeNumber(text.substr(p + 3, end - p - 3), 16, &body)) return "Invalid MessageSprite color";
      decoration.rgbaBody = (decoration.rgbaBody & 0xFF000000u) | (body & 0x00FFFFFFu);
      *after = end + 1;
      if (text[end] == L':') return nullptr;
      const size_t shadowEnd = FindAny(text, end + 1, L":");
      uint32_t shadow = 0;
      if (shadowEnd == kNone || !ParseEscapeNumber(text.substr(end + 1, shadowEnd - end - 1), 16, &shadow)) {
        return "Invalid MessageSprite shadow color";
      }
      decoration.rgbaShadow = (decoration.rgbaShadow & 0xFF000000u) | (shadow & 0x00FFFFFFu);
      *after = shadowEnd + 1;
      return nullptr;
    }
    case L's':
    case L'h': {
      if (atEnd) return "Truncated MessageSprite size escape";
      const bool size = c == L's';
      const int64_t base = size ? int64_t{styleCopy.font.nSize} : int64_t{styleCopy.context.pitchLine};
      int64_t value = base;
      if (d == L':') {
        *after = p + 3;
      } else if (d == L';') {
        const size_t end = FindAny(text, p + 3, L":");
        const std::wstring field = end == kNone ? L"" : text.substr(p + 3, end - p - 3);
        uint32_t number = 0;
        if (end == kNone || !ParseEscapeNumber(field, 10, &number)) return "Invalid MessageSprite size escape";
        const size_t first = field.find_first_not_of(L" \t\n\v\f\r");
        const bool relative = first != kNone && (field[first] == L'+' || field[first] == L'-');
        const int64_t signedNumber = static_cast<int32_t>(number);
        value = relative ? (size ? int64_t{font.nSize} : base) + signedNumber : signedNumber;
        *after = end + 1;
      } else {
        return "Invalid MessageSprite size delimiter";
      }
      if (!size) {
        native->OutputContext().pitchLine = static_cast<int32_t>(value);
        return nullptr;
      }
      if (value < 1 || value > 4096) return Code(3);
      native->SelectOutputFont(font.nStyles, static_cast<uint32_t>(value), native->GetCurrentFace());
      return nullptr;
    }
    case L'v': {
      if (atEnd) return "Truncated MessageSprite speed escape";
      MovenaGL::MGLSpriteMessage::ViewActionStyle &action = native->OutputAction();
      if (d != L';') {
        *after = p + 3;
        const int32_t speed = static_cast<int32_t>(static_cast<uint32_t>(int64_t{defaultSpeed} * speedRatio >> 8));
        if (speed < 0 || defaultFade < 0) return Code(3);
        action.msecPerChar = speed;
        action.msecFade = defaultFade;
        return nullptr;
      }
      const size_t end = FindAny(text, p + 3, L";:");
      uint32_t speed = 0, fade = static_cast<uint32_t>(defaultFade);
      if (end == kNone || !ParseEscapeNumber(text.substr(p + 3, end - p - 3), 10, &speed)) {
        return "Invalid MessageSprite speed";
      }
      *after = end + 1;
      if (text[end] == L';') {
        const size_t fadeEnd = FindAny(text, end + 1, L":");
        if (fadeEnd == kNone || !ParseEscapeNumber(text.substr(end + 1, fadeEnd - end - 1), 10, &fade)) {
          return "Invalid MessageSprite fade speed";
        }
        *after = fadeEnd + 1;
      }
      if (static_cast<int32_t>(speed) < 0 || static_cast<int32_t>(fade) < 0) return Code(3);
      action.msecPerChar = static_cast<int32_t>(speed);
      action.msecFade = static_cast<int32_t>(fade);
      return nullptr;
    }
    case L'x': {
      if (atEnd || (d != L'c' && d != L';')) return "Invalid MessageSprite extension glyph";
      if (d == L'c') return "Tinted MessageSprite extension glyphs have not been ported";
      const size_t end = FindAny(text, p + 3, L":");
      if (end == kNone) return "Unterminated MessageSprite extension glyph";
      *after = end + 1;
      const std::wstring id = text.substr(p + 3, end - p - 3);
      SSystem::SObject *resource = styleManager != nullptr ? styleManager->GetResource(id.c_str()) : nullptr;
      if (resource == nullptr || BSLCast<MovenaGL::MGLImageObject>(resource) == nullptr) {
        return "MessageSprite extension glyph was not found";
      }
      return element(L"xfont", L"", L"id", id);
    }
    default:
      return nullptr;
  }
}

const char *BVSMessageSprite::OutputMessage(const std::wstring &source, uint32_t *consumedOut) {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  const std::wstring text = source;
  size_t consumed = 0;
  MessageBridge *native = GetBridge();
  // The previous text shows complete; the new one starts when it has.
  FlushNative();
  native->SetTimes(native->GetTimeShown(), native->GetTimeEnd(), native->GetTimeShown());
  const char *result = nullptr;
  bool extend = true;
  size_t p = 0;
  std::vector<size_t> breaks;
  size_t nextBreak = 0;
  while (p < text.size()) {
    // Here an element starts (p == consumed): a place the kept text may be cut at.
    if (p >= nextBreak) {
      breaks.push_back(p);
      nextBreak = p + kKeptTextBreakStep;
    }
    if (text[p] != L'\\') {
      if (p != 0 && SSystem::IsScriptStopRequested()) break;
      size_t q = text.find(L'\\', p);
      if (q == kNone) q = text.size();
      // A long run is laid out a slice at a time, so that the host's stop is seen in between.
      // A slice ends after a line end where it can: the next one then starts a line, as it
      // would have anyway (a run's first word is placed without looking back at the line).
      const bool whole = q - p <= kLayoutSliceUnits;
      if (!whole) {
        const size_t lineEnd = text.find_last_of(L"\n", p + kLayoutSliceUnits - 1);
        q = lineEnd != kNone && lineEnd >= p ? lineEnd + 1 : p + kLayoutSliceUnits;
      }
      const std::wstring run = text.substr(p, q - p);
      uint32_t laidOut = 0;
      if (const int32_t r = native->LayoutMessageRun(run.c_str(), &laidOut)) {
        result = BVSContext::ResultCode(r);
        extend = false;
        break;
      }
      if (laidOut == 0 && native->GetItemCount() == 0 && p == consumed) {
        // Not even the first letter fits an empty page: waiting for the next page would loop.
        kestrin::platform::sdl::LogMessage(3, "KestrinVantle",
                                           "MessageSprite text does not fit its empty writable rectangle");
        consumed = ++p;
        continue;
      }
      p += laidOut;
      consumed = p;
      if (laidOut < run.size()) break;
      if (whole) native->OutputContext().typeAlignment = 0;
      continue;
    }
    MovenaGL::MGLSpriteMessage::OutputMark mark;
    native->MarkOutput(&mark);
    size_t after = p + 2;
    bool pageFull = false;
    const char *failed = Escape(text, p, &after, &pageFull);
    if (failed == nullptr) {
      if (pageFull) break;
      p = consumed = std::min(after, text.size());
      continue;
    }
    if (BVSContext::IsResultCode(failed) && reinterpret_cast<intptr_t>(failed) == 2) {
      native->RollBackOutput(mark);
      native->Refresh();
      if (mark.itemCount == 0) {
        // The element cannot fit an empty page either: skip it rather than loop for ever.
        kestrin::platform::sdl::LogMessage(3, "KestrinVantle",
                                           "MessageSprite element does not fit its empty writable rectangle");
        p = consumed = std::min(after, text.size());
        continue;
      }
      break;
    }
    result = failed;
    extend = false;
    break;
  }
  if (extend) KeepMessageText(text, consumed, breaks);
  *consumedOut = static_cast<uint32_t>(consumed);
  LogState("output", text.size(), consumed);
  return result;
}

void BVSMessageSprite::ForgetMessageText() {
  messageText.clear();
  messageTextUnits = 0;
  messageTextBreaks.clear();
}

void BVSMessageSprite::KeepMessageText(const std::wstring &text, size_t consumed, const std::vector<size_t> &breaks) {
  const size_t base = messageText.size();
  messageText.append(text, 0, consumed);
  messageTextUnits += Utf16Units(text, 0, consumed);
  for (const size_t at : breaks) {
    if (at < consumed) messageTextBreaks.push_back(base + at);
  }
  constexpr size_t kLimit = BVSSpriteObjects::kMaxSavedTextUnits;
  if (messageTextUnits <= kLimit) return;
  // Glyph-less escapes grow the text without filling the page: its end is what the page shows
  // last, so the front goes, from an element's start, and a save can still be loaded.
  const size_t target = kLimit - kKeptTextCutRoom;
  size_t cut = messageText.size(), dropped = messageTextUnits, kept = messageTextBreaks.size();
  size_t from = 0, units = 0;  // units = the UTF-16 units before from
  for (size_t i = 0; i < messageTextBreaks.size(); ++i) {
    const size_t at = messageTextBreaks[i];
    units += Utf16Units(messageText, from, at);
    from = at;
    if (messageTextUnits - units <= target) {
      cut = at;
      dropped = units;
      kept = i;
      break;
    }
  }
  messageText.erase(0, cut);
  messageTextUnits -= dropped;
  messageTextBreaks.erase(messageTextBreaks.begin(), messageTextBreaks.begin() + static_cast<std::ptrdiff_t>(kept));
  for (size_t &at : messageTextBreaks) at -= cut;
  kestrin::platform::sdl::LogMessage(3, "KestrinVantle", "MessageSprite kept text was cut to its last %zu units to stay savable",
                                     messageTextUnits);
}
