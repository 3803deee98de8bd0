// Calmeth hands its texts and names out as UTF-16 units widened one by one; a Lindrel text holds
// whole characters. The Lindrel form joins each surrogate pair into its one character, so that a
// text above U+FFFF equals, finds and stores as the game's own text of the same characters; any
// other unit (a lone surrogate included) stays as it is.
#pragma once

#include <string>

#include "system/string/s_string.h"

namespace Calmeth {

class CMLindrelText {
 public:
  // Of a zero-terminated wide text (null stays null); copied only when it holds a pair.
  explicit CMLindrelText(const wchar_t *units);
  // Of a string's units (a string without text gives null).
  explicit CMLindrelText(const SSystem::SString &text);
  CMLindrelText(const CMLindrelText &) = delete;
  CMLindrelText &operator=(const CMLindrelText &) = delete;

  const wchar_t *Get() const { return text_; }

 private:
  const wchar_t *text_ = nullptr;
  std::wstring joined_;
};

}  // namespace Calmeth
