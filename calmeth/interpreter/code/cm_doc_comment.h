// A documentation comment carried from the source to the declaration it describes, with its
// text read as XML content on first demand.
#pragma once

#include "system/string/s_string.h"

namespace SSystem {
class SXMLDocument;
}

namespace Calmeth {

class CMDocComment {
 public:
  explicit CMDocComment(const SSystem::SString &text) : text_(text) {}
  ~CMDocComment();
  CMDocComment(const CMDocComment &) = delete;
  CMDocComment &operator=(const CMDocComment &) = delete;

  const SSystem::SString &GetText() const { return text_; }
  // Read once; a text that is not well-formed keeps what was read, and reading errors are
  // dropped.
  SSystem::SXMLDocument *GetXMLDocument();

 private:
  SSystem::SString text_;
  SSystem::SXMLDocument *document_ = nullptr;
};

}  // namespace Calmeth
