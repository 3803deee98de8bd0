// The reader of description trees from XML text: a tolerant dialect with elements,
// attributes (double-quoted, unquoted or without value), text, five named entities
// (lt gt quot amp nbsp), numeric references with the stream's radix letters, comments, and
// skipped declarations. End tags match without ASCII case; open elements are closed by the
// end of the text; errors are reported and reading goes on.
#pragma once

#include <cstdint>

#include "base/e_description.h"
#include "base/e_stream_wide_string.h"

class EStreamBuffer;

class EDescription::EStreamXMLString : public EStreamWideString {
 public:
  // LoadXML results other than a message text.
  static constexpr std::uintptr_t kLoadOK = 0;
  static constexpr std::uintptr_t kLoadSyntaxErrors = 1;
  // Element levels read; a deeper document is refused with an error.
  static constexpr std::uint32_t kMaxDepth = 256;

  EStreamXMLString() = default;
  ~EStreamXMLString() override;

  // Reads every byte left in the buffer as an XML document into node, replacing its
  // attributes and children (its tag and contents stay). Load modes: 0 detects the XML
  // declaration and reads attribute values with entities; 2 does so when the text starts
  // with a declaration, else reads them with backslash escapes; 1 always backslash
  // escapes; another value is the parse mode itself. Returns kLoadOK, kLoadSyntaxErrors,
  // or the address of the invalid-encoding message when the encoding is not 0 to 4.
  static std::uintptr_t LoadXML(EDescription* node, EStreamBuffer* buffer, int loadMode,
                                int defaultEncoding);
  // The message of a LoadXML result, or null for kLoadOK and kLoadSyntaxErrors.
  static const char* ResultMessage(std::uintptr_t result) {
    return result > kLoadSyntaxErrors ? reinterpret_cast<const char*>(result) : nullptr;
  }

  // Reads the content of node up to its end tag or the end of the text: 0, or 1 after a
  // syntax error.
  int ParseElementContent(EDescription* node, int parseMode);

  // In parse mode 1 a backslash protects a following quote when looking for a quote.
  void SkipToCharacter(wchar_t ch, int mode) override;
  // Words may hold '-', '.' and ':' after their first character.
  void PassToken(int* tokenClass) override;

 private:
  int ParseLevel(EDescription* node, int parseMode, std::uint32_t depth);
  void ReadEntity(EDescription* node, EWideString& text);
  static int ReadDeclaredEncoding(const char* bytes, std::uint32_t length, int encoding);
};
