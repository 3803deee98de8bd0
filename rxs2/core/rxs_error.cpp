/*
 * Turns failures into exceptions that carry message text, and lets places that cannot pass an
 * error on log it or keep it. Negative result codes pick a message and end in the same throw
 * helpers that take a text directly. Apart from that, a binary search maps a compiled code
 * position back to its source position.
 */
#include "rxs2/core/rxs_error.h"

#include <fmt/printf.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_text_format.h"

namespace RXS {

// Each call rebuilds utf8_, so a pointer from an earlier call, or from what(), must not be kept
// across the next one.
const char *eRXSError::GetMessageUtf8() const {
  utf8_ = message_.Record() ? Utf16ToUtf8(message_.c_str()) : std::string();
  return utf8_.c_str();
}

const char *eRXSError::what() const noexcept {
  // The conversion may throw, and an exception leaving a noexcept function would end the process.
  try {
    return GetMessageUtf8();
  } catch (...) {
    return "";
  }
}

void DropHandledError() noexcept {
  try {
    std::string text;
    try {
      // Rethrows the error being handled to learn its type; with none being handled this calls
      // std::terminate.
      throw;
    } catch (const eRXSSilent &) {
      text = "the run was stopped";
    } catch (const std::exception &e) {
      text = e.what() ? e.what() : "";
    } catch (...) {
      text = "an error of unknown kind";
    }
    if (auto logger = spdlog::get("rxs2")) logger->warn("An error no one could receive was dropped: {}", text);
  } catch (...) {
  }
}

void ReleaseKeepingError(iRXSDispatch2 *o, std::exception_ptr &error) noexcept {
  if (!o) return;
  try {
    o->Release();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
}

void ThrowError(const char16_t *text) { throw eRXSError(tRXSString(text)); }
void ThrowErrorString(const tRXSString &message) { throw eRXSError(message); }
void ThrowVariantError(const char16_t *text) { throw eRXSVariantError(tRXSString(text)); }
void ThrowVariantErrorString(const tRXSString &message) { throw eRXSVariantError(message); }

void ThrowFromErrorCode(int32_t code, const char16_t *memberName) {
  if (code >= 0) return;
  // No case needs a break, as ThrowError does not return. Other negative codes, such as -1 or
  // -1009, go on to the formatted message below.
  switch (code) {
    case -1001:
      if (memberName) {
        tRXSString text(RXSMemberNotFound().GetText());
        ReplaceMessagePlaceholder(text, tRXSString(u"%1"), tRXSString(memberName), true);
        ThrowErrorString(text);
      }
      ThrowError(RXSMemberNotFoundNoNameGiven().GetText());
    case -1002: ThrowError(RXSNotImplemented().GetText());
    case -1003: ThrowError(RXSInvalidParam().GetText());
    case -1004: ThrowError(RXSBadParamCount().GetText());
    case -1005: ThrowError(RXSInvalidType().GetText());
    case -1006: ThrowError(RXSInvalidObject().GetText());
    case -1007: ThrowError(RXSAccessDenyed().GetText());
    case -1008: ThrowError(RXSNativeClassCrash().GetText());
    default: break;
  }
  std::string format = Utf16ToUtf8(RXSUnknownFailure().GetText());
  std::string text;
  try {
    text = fmt::sprintf(format, code);
  } catch (const fmt::format_error &) {
    // A replacement text that is no valid format is shown as it stands.
    text = format;
  }
  ThrowErrorString(tRXSString(text));
}

int32_t FindSourcePosition(tRXSSourcePositionPair *pairs, int32_t count, bool &sorted, int32_t codePosition) {
  if (!pairs || count <= 0) return 0;
  // The flag belongs to the caller, who must clear it after adding pairs out of order.
  if (!sorted) {
    std::sort(pairs, pairs + count, [](const tRXSSourcePositionPair &a, const tRXSSourcePositionPair &b) {
      return a.CodePosition < b.CodePosition;
    });
    sorted = true;
  }
  int32_t low = 0, high = count;
  // For code positions 0, 5, 9 and a wanted 7, low goes 0 to 1, high 3 to 2, and pair 1 answers.
  while (high - low >= 2) {
    int32_t mid = low + (high - low) / 2;
    if (pairs[mid].CodePosition <= codePosition)
      low = mid;
    else
      high = mid;
  }
  return pairs[low].SourcePosition;
}

}  // namespace RXS
