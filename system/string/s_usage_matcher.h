// Recognises command-like text by a usage: plain words that must appear as words, wildcards
// for a token (%t), a number (%n), an expression (%x) or any text (%s), optional [..] and
// alternative {..|..} parts, character sets <..>, and parentheses around the pieces that are
// returned as parameters. A usage is compiled once into a tree; text is matched through a
// string parser. Errors go to a parser-error sink as Japanese messages.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace SSystem {

class SParserErrorInterface;
class SStringArray;
class SStringParser;

class SUsageMatcher : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SUsageMatcher)

 public:
  enum NodeKind : int32_t {
    nodeWord = 0,
    nodeText = 1,
    nodeSpace = 2,
    nodeSeekChar = 3,
    nodeWildToken = 4,
    nodeWildUsage = 5,
    nodeWildExpression = 6,
    nodeNumber = 7,
    nodeEnd = 8,
    nodeCharSet = 9,
    nodeRepeat = 10,
    nodeParamBegin = 11,
    nodeParamEnd = 12,
    nodeOptional = 13,
    nodeChoice = 14,
    nodeSequence = 15,
  };
  enum NodeFlag : int32_t { flagNoCase = 1, flagNegated = 2, flagRepeat = 4 };
  // Wild-card kinds of the search.
  enum WildCardKind : int32_t { utWildCardToken = 4, utWildCardUsage = 5, utWildCardExpression = 6 };
  // Brackets of a usage nest at most this deep.
  static constexpr uint32_t kMaxNesting = 256;
  // One ParseNext or Find searches at most this many steps (and this deep) for where the
  // rest of a usage can start; beyond that the search finds nothing, so a hostile usage
  // cannot make matching run for ever or exhaust the stack.
  static constexpr uint64_t kSearchBudget = 1u << 20;
  static constexpr uint32_t kMaxSearchDepth = 512;

  struct Node {
    int32_t kind = nodeSequence;
    int32_t flags = 0;
    Node *parent = nullptr;
    SString text;               // word, text, sought character, or set members above U+007F
    uint32_t charSet[4] = {};   // set members U+0000-U+007F
    SObjectArray<Node> children;
  };

  SUsageMatcher() = default;
  ~SUsageMatcher() override;
  SUsageMatcher(const SUsageMatcher &) = delete;
  SUsageMatcher &operator=(const SUsageMatcher &) = delete;

  // A null sink ignores every report. Results: 0 success, nonzero failure.
  virtual int32_t ParseUsage(SStringParser &parser, const wchar_t *usage, SStringArray *parameters,
                             SParserErrorInterface *errors);
  virtual int64_t FindUsage(SStringParser &parser, const wchar_t *usage, int32_t kind,
                            SParserErrorInterface *errors);
  // Compiles the usage; on an error the nodes compiled before it stay.
  virtual int32_t SetUsage(const wchar_t *usage, SParserErrorInterface *errors);
  virtual void ClearUsage();
  // Matches from the parser's position: on success the parser stands after the text and the
  // parameters are appended; on failure the parser is back where it started.
  virtual int32_t ParseNext(SStringParser &parser, SStringArray *parameters,
                            SParserErrorInterface *errors);
  // The first position at or after the parser's from which the usage can match, or -1; the
  // parser does not move.
  virtual int64_t Find(SStringParser &parser, int32_t kind);
  virtual int32_t MatchNode(SStringParser &parser, Node *node, SStringArray *parameters,
                            SParserErrorInterface *errors);
  virtual int32_t MatchSequence(SStringParser &parser, Node *sequence, uint32_t index,
                                SStringArray *parameters, SParserErrorInterface *errors);
  virtual int64_t FindNext(SStringParser &parser, Node *sequence, uint32_t index, int32_t kind);
  virtual int64_t FindNode(SStringParser &parser, Node *sequence, uint32_t index, Node *node,
                           int32_t kind);

  static uint32_t CountParameters(const Node *node);
  bool HasUsage() const { return usageSet_ != 0; }
  Node *GetRoot() const { return root_; }

 private:
  int32_t CompileSequence(SStringParser &usage, Node *target, SParserErrorInterface *errors,
                          uint32_t depth);
  int32_t CompileCharSet(SStringParser &usage, Node *node);

  // Spends one search step and enters one level; false when either limit is reached.
  bool EnterSearch();
  void LeaveSearch() { --searchDepth_; }
  void ResetSearch() {
    searchBudget_ = kSearchBudget;
    searchDepth_ = 0;
  }

  Node *root_ = nullptr;
  int32_t usageSet_ = 0;
  uint64_t searchBudget_ = kSearchBudget;
  uint32_t searchDepth_ = 0;
};

}  // namespace SSystem
