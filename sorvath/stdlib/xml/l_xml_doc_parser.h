// The XML reader and writer of the standard library. The reader never throws: each error goes
// to OnError and parsing goes on, always yielding a document node. Nesting is capped, so no
// text can exhaust the stack.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "sorvath/stdlib/xml/l_xml_document.h"
#include "sorvath/objects/object.h"
#include "sorvath/text/l_string.h"
#include "sorvath/text/l_text_file_parser.h"

namespace Sorvath {

class LOutputStream;

// The parser is a text-file parser: its text, position and file are those of the string parser,
// so the string parser's operations work on it too.
class LXMLDocParser : public LTextFileParser {
 public:
  using Entities = std::map<std::u32string, LString>;

  explicit LXMLDocParser(const LString &text) : LTextFileParser(text) {}
  ~LXMLDocParser() override;

  // Continues from where the previous call stopped.
  virtual LXMLDocument::Ptr ParseDocument();
  virtual LXMLDocument::Ptr ParseElement();
  // Skips past the first terminator (returned) or stops before a stop character (0); quoted
  // runs and nested "<...>" and "[...]" groups go whole.
  virtual char32_t SkipTo(const char32_t *terminators, const char32_t *stops);
  virtual LXMLDocument::Ptr NewElement();
  virtual void OnError(const LString &message);

  LString NextXMLName(const char32_t *delimiters);
  void ParseAttributes(LXMLDocument &element, const char32_t *delimiters, bool recordOrder);
  LString NextAttrValue(const char32_t *delimiters);
  void ParseDocType();

  static LString DecodeXMLString(const std::u32string &text, bool strictText, const Entities *entities);
  // The same, where declared entities may add at most `budget` characters (what they add is
  // taken off it); a reference that would pass it gives nothing. `refused` tells of one.
  static LString DecodeXMLString(const std::u32string &text, bool strictText, const Entities *entities,
                                 uint64_t &budget, bool &refused);
  static LString EncodeXMLString(const std::u32string &text, const char32_t *indent);
  static void Serialize(LOutputStream &out, const LXMLDocument &node, uint64_t width, const char32_t *indent);
  // Whether the tree nests more tags than a parse takes (MaxSorvathNestingDepth): its text
  // could not be read back. Walked without recursion, so any depth is measured.
  static bool IsDeeperThanReadable(const LXMLDocument &node);
  static LString MakeStartTag(const LXMLDocument &node, const char32_t *open, const char32_t *close,
                              uint64_t width, const char32_t *indent);

  size_t GetPosition() const { return static_cast<size_t>(m_index); }
  // Whether the machine's heap refused a node since the last call, which ended that parse (its
  // tree is to be dropped); the next call answers false again.
  bool TakeOutOfMemory() { return std::exchange(m_bOutOfMemory, false); }
  // A fresh start over a new text: position 0, no entities, loose text, no errors counted.
  void AssignText(const LString &text);
  // Takes over the other's text, position, entities, mode and count.
  void AssignParser(const LXMLDocParser &other);

  Entities entities;
  bool strictText = false;
  uint64_t errorCount = 0;

 private:
  bool m_bOutOfMemory = false;
  bool AtEnd() const { return m_index >= m_str.size(); }
  bool LooksAt(const char32_t *text) const;
  // Skips white space; false when the text has ended.
  bool PassBlanks();
  void PassXMLToken();
  bool PassIdentifier();
  // Finds `text` from the position; past it when found, at the end otherwise.
  bool SeekXMLText(const char32_t *text, size_t &start, size_t &end);
  // A position the string parser's operations put past the text reads as its end.
  void ClampPosition() {
    if (m_index > m_str.size()) m_index = m_str.size();
  }
  LXMLDocument::Ptr ParseTag();
  void ReportTooDeep();
  void Report(const LString &message);
  // Decodes with the parser's entities, within what they may still add to this parse.
  LString Decode(const std::u32string &text);

  uint32_t m_depth = 0;
  bool m_bTooDeep = false;
  // Characters that declared entities may still add to this parse: entity values may be
  // made of earlier entities, so a small text could otherwise expand without bound.
  uint64_t m_nEntityBudget = UINT64_MAX;
  bool m_bBudgetSet = false;
};

}  // namespace Sorvath
