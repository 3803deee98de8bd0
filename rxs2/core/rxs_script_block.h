// One compiled RXS2 text with its line table and code contexts, and the engine's cache of
// compiled expressions.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "rxs2/core/rxs_hash_table.h"
#include "rxs2/core/rxs_string.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

class tRXS;
class tRXSCodeContextBase;
class iRXSDispatch2;

class tRXSScriptBlock {
 public:
  explicit tRXSScriptBlock(tRXS *owner);
  virtual ~tRXSScriptBlock();
  tRXSScriptBlock(const tRXSScriptBlock &) = delete;
  tRXSScriptBlock &operator=(const tRXSScriptBlock &) = delete;

  void AddRef() { ++refCount_; }
  void Release() {
    if (refCount_ <= 1)
      delete this;
    else
      --refCount_;
  }
  int32_t RefCount() const { return refCount_; }

  void CompileAndRun(tRXSVariant *result, const char16_t *text, iRXSDispatch2 *context, bool isExpression);
  // Runs the kept top-level code again.
  void RunTopLevel(tRXSVariant *result, iRXSDispatch2 *context);
  tRXSCodeContextBase *BeginContext(const char16_t *name, int32_t kind);
  // What the parser does when it closes the current context.
  void EndContext();
  void AddContext(tRXSCodeContextBase *context) { contexts_.insert(context); }
  void RemoveContext(tRXSCodeContextBase *context);
  tRXSString GetLineDescription(int32_t position) const;
  void WriteConsoleLine(const char16_t *text);
  // The first error is kept; every one is counted.
  void ReportCompileError(const tRXSString &message, int32_t position);

  void SetName(const char16_t *name) { name_ = name ? std::u16string(name) : std::u16string(); hasName_ = name != nullptr; }
  void SetLineOffset(int32_t offset) { lineOffset_ = offset; }
  void SetUsesConditionalCompiling() { usesConditionalCompiling_ = true; }
  bool UsesConditionalCompiling() const { return usesConditionalCompiling_; }
  tRXS *Owner() const { return owner_; }
  tRXSCodeContextBase *TopLevel() const { return topLevel_; }
  tRXSCodeContextBase *CurrentContext() const { return current_; }
  size_t ContextCount() const { return contexts_.size(); }
  const std::vector<int32_t> &LineStarts() const { return lineStarts_; }
  const std::vector<int32_t> &LineLengths() const { return lineLengths_; }
  int32_t ErrorCount() const { return errorCount_; }
  const tRXSString &FirstError() const { return firstError_; }
  int32_t FirstErrorPosition() const { return firstErrorPosition_; }
  int32_t LineOffset() const { return lineOffset_; }
  bool HasName() const { return hasName_; }
  const std::u16string &Name() const { return name_; }
  // The line (counted from the line offset plus one) holding a source position.
  int32_t SourcePositionToLine(int32_t position) const;
  const std::u16string &Text() const { return text_; }
  // The compiler's lexer tells where it is while a compilation runs; -1 otherwise.
  void SetPositionSource(int32_t (*source)(const void *), const void *argument) {
    positionSource_ = source;
    positionArgument_ = argument;
  }
  int32_t CurrentSourcePosition() const { return positionSource_ ? positionSource_(positionArgument_) : -1; }

 private:
  void BuildLineTable();
  void ReleaseContexts();

  tRXS *owner_;
  int32_t refCount_ = 1;
  std::u16string text_;
  std::u16string name_;
  bool hasName_ = false;
  int32_t lineOffset_ = 0;
  // A set: a script of many functions removes each one in constant time.
  std::unordered_set<tRXSCodeContextBase *> contexts_;
  std::deque<tRXSCodeContextBase *> stack_;
  bool compiling_ = false;
  tRXSCodeContextBase *current_ = nullptr;
  std::vector<int32_t> lineStarts_;
  std::vector<int32_t> lineLengths_;
  tRXSCodeContextBase *topLevel_ = nullptr;
  tRXSString firstError_;
  int32_t firstErrorPosition_ = 0;
  bool usesConditionalCompiling_ = false;
  int32_t errorCount_ = 0;
  int32_t (*positionSource_)(const void *) = nullptr;
  const void *positionArgument_ = nullptr;
};


class tRXSScriptCache {
 public:
  tRXSScriptCache(tRXS *owner, uint32_t limit) : owner_(owner), table_(limit) {}
  virtual ~tRXSScriptCache() { Clear(); }
  tRXSScriptCache(const tRXSScriptCache &) = delete;
  tRXSScriptCache &operator=(const tRXSScriptCache &) = delete;

  void EvaluateExpression(const tRXSString &text, tRXSVariant *result, iRXSDispatch2 *context,
                          const tRXSString *name, int32_t lineOffset);
  void Clear();
  uint32_t Count() const { return table_.Count(); }

 private:
  struct Entry {
    bool IsExpression = false;
    bool ResultWanted = false;
    tRXSScriptBlock *Block = nullptr;
  };
  // Keyed by text and hash; a text evaluated with and without a result has two hashes.
  using Table = tRXSLRUHashTable<Entry, 64>;
  tRXS *owner_;
  Table table_;
};

}  // namespace RXS
