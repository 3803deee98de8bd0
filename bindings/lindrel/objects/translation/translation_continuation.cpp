/*
 * Begin chooses the text to lay out and Finish turns the characters laid out into the count the
 * script is answered, keeping an untranslated tail and the unshown translation for the next Begin.
 */
#include "bindings/lindrel/objects/translation/translation_continuation.h"

#include <algorithm>
#include <optional>

#include "bindings/lindrel/objects/translation/translation_tables.h"

namespace BVSTranslation {

TranslationContinuation::Step TranslationContinuation::Begin(const std::wstring &script) const {
  if (pending_ && !script.empty() && script == tail_) return {rest_, true};
  if (!script.empty()) {
    if (std::optional<std::wstring> translation = LookupTranslation(script)) return {std::move(*translation), true};
  }
  return {script, false};
}

int64_t TranslationContinuation::Finish(const Step &step, const std::wstring &script, size_t laidOut) {
  if (!step.translated || laidOut >= step.shown.size() || script.empty()) {
    Reset();
    return step.translated ? static_cast<int64_t>(script.size()) : static_cast<int64_t>(laidOut);
  }
  // Never the whole of the script's text: the script would take the line as done.
  const size_t answered = std::min(laidOut, script.size() - 1);
  // A 5-character script text whose 12-character translation fits 8 answers min(8, 4) = 4, keeping
  // 1 character as the tail and 4 as the rest.
  tail_ = script.substr(answered);
  rest_ = step.shown.substr(laidOut);
  pending_ = true;
  return static_cast<int64_t>(answered);
}

void TranslationContinuation::Reset() {
  pending_ = false;
  tail_.clear();
  rest_.clear();
}

}  // namespace BVSTranslation
