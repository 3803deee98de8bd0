#include "rxs2/core/rxs_script_block.h"

#include <fmt/format.h>

#include "rxs2/core/rxs_code_context.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_text_format.h"

namespace RXS {

tRXSScriptBlock::tRXSScriptBlock(tRXS *owner) : owner_(owner) {
  owner_->AddRef();
  owner_->AddBlock(this);
}

tRXSScriptBlock::~tRXSScriptBlock() {
  ReleaseContexts();
  owner_->RemoveBlock(this);
  owner_->Release();
}

void tRXSScriptBlock::ReleaseContexts() {
  if (tRXSCodeContextBase *top = topLevel_) {
    topLevel_ = nullptr;
    top->Release();
  }
  while (!stack_.empty()) {
    tRXSCodeContextBase *c = stack_.back();
    stack_.pop_back();
    c->Release();
  }
  current_ = nullptr;
}

void tRXSScriptBlock::BuildLineTable() {
  lineStarts_.clear();
  lineLengths_.clear();
  int32_t start = 0;
  int32_t n = int32_t(text_.size());
  for (int32_t i = 0; i < n; ++i) {
    char16_t c = text_[size_t(i)];
    if (c != u'\r' && c != u'\n') continue;
    lineStarts_.push_back(start);
    lineLengths_.push_back(i - start);
    if (c == u'\r' && i + 1 < n && text_[size_t(i) + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) {
    lineStarts_.push_back(start);
    lineLengths_.push_back(n - start);
  }
}

void tRXSScriptBlock::CompileAndRun(tRXSVariant *result, const char16_t *text, iRXSDispatch2 *context,
                                    bool isExpression) {
  if (!text || !text[0]) return;
  text_ = text;
  BuildLineTable();
  errorCount_ = 0;
  if (!Hooks().Compile) ThrowError(RXSInternalError().GetText());
  // The contexts and the literals' objects are the engine's.
  tRXSListingScope listing(owner_->Objects());
  compiling_ = true;
  // Inner contexts hold the block, and the top level holds them: whatever ends the
  // compilation or the run early, the block lets go of its contexts or the ring stays.
  try {
    Hooks().Compile(this, text_.c_str(), isExpression, result != nullptr);
  } catch (...) {
    compiling_ = false;
    ReleaseContexts();
    throw;
  }
  compiling_ = false;
  if (errorCount_ != 0) {
    tRXSString error = firstError_;
    ReleaseContexts();
    ThrowScriptError(error, this, firstErrorPosition_);
  }
  try {
    RunTopLevel(result, context);
  } catch (...) {
    if (contexts_.size() != 1) ReleaseContexts();
    throw;
  }
  // A block whose only context is its top level keeps its code to be run again.
  if (contexts_.size() != 1) ReleaseContexts();
}

void tRXSScriptBlock::RunTopLevel(tRXSVariant *result, iRXSDispatch2 *context) {
  if (!topLevel_) return;
  tRXSCodeContextBase *top = topLevel_;
  top->AddRef();
  int32_t code;
  try {
    code = top->FuncCall(0, nullptr, nullptr, result, 0, nullptr, context);
  } catch (...) {
    top->Release();
    throw;
  }
  top->Release();
  ThrowFromErrorCode(code);
}

tRXSCodeContextBase *tRXSScriptBlock::BeginContext(const char16_t *name, int32_t kind) {
  if (!current_ && topLevel_) ThrowError(RXSInternalError().GetText());
  if (!Hooks().MakeContext) ThrowError(RXSInternalError().GetText());
  tRXSCodeContextBase *c = Hooks().MakeContext(current_, name, this, kind);
  if (!current_) {
    c->AddRef();
    topLevel_ = c;
  }
  stack_.push_back(c);
  current_ = c;
  return c;
}

void tRXSScriptBlock::EndContext() {
  if (stack_.empty()) return;
  tRXSCodeContextBase *c = stack_.back();
  stack_.pop_back();
  current_ = stack_.empty() ? nullptr : stack_.back();
  c->Release();
}

void tRXSScriptBlock::RemoveContext(tRXSCodeContextBase *context) {
  contexts_.erase(context);
}

int32_t tRXSScriptBlock::SourcePositionToLine(int32_t position) const {
  size_t low = 0, high = lineStarts_.size();
  while (low != high && high - low != 1) {
    size_t mid = low + (high - low) / 2;
    if (position < lineStarts_[mid])
      high = mid;
    else
      low = mid;
  }
  return int32_t(int64_t(low) + lineOffset_ + 1);
}

tRXSString tRXSScriptBlock::GetLineDescription(int32_t position) const {
  std::string line = fmt::format("({})", SourcePositionToLine(position));
  tRXSString text;
  if (hasName_) {
    text = tRXSString(name_.c_str());
  } else {
    text = tRXSString(fmt::format("anonymous@{}", static_cast<const void *>(this)));
  }
  text.Append(tRXSString(line));
  return text;
}

void tRXSScriptBlock::WriteConsoleLine(const char16_t *text) {
  if (iRXSConsole *console = owner_->GetConsole()) console->PrintDiagnostic(text ? text : u"");
}

void tRXSScriptBlock::ReportCompileError(const tRXSString &message, int32_t position) {
  if (errorCount_ == 0) {
    firstError_ = message;
    firstErrorPosition_ = position;
  }
  ++errorCount_;
}

void tRXSScriptCache::EvaluateExpression(const tRXSString &text, tRXSVariant *result, iRXSDispatch2 *context,
                                         const tRXSString *name, int32_t lineOffset) {
  if (name && name->Record()) {
    auto *block = new tRXSScriptBlock(owner_);
    try {
      block->SetName(name->c_str());
      block->SetLineOffset(lineOffset);
      block->CompileAndRun(result, text.c_str(), context, true);
    } catch (...) {
      block->Release();
      throw;
    }
    block->Release();
    return;
  }
  uint32_t hash = HashString(text.Record()) ^ (result ? 0u : 1u);
  bool wanted = result != nullptr;
  if (auto *e = table_.Find(text.Record(), hash)) {
    if (e->Val.IsExpression && e->Val.ResultWanted == wanted) {
      tRXSScriptBlock *block = e->Val.Block;
      block->AddRef();
      try {
        block->RunTopLevel(result, context);
      } catch (...) {
        block->Release();
        throw;
      }
      block->Release();
      return;
    }
  }
  auto *block = new tRXSScriptBlock(owner_);
  try {
    block->CompileAndRun(result, text.c_str(), context, true);
  } catch (...) {
    block->Release();
    throw;
  }
  if (block->ContextCount() == 1 && block->TopLevel() && !block->UsesConditionalCompiling()) {
    block->AddRef();
    Entry entry{true, wanted, block};
    if (auto *old = table_.Find(text.Record(), hash)) {
      tRXSScriptBlock *previous = old->Val.Block;
      old->Val = entry;
      if (previous) previous->Release();
    } else {
      table_.Add(text.Record(), hash, entry, [](Entry &dropped) {
        if (dropped.Block) dropped.Block->Release();
        dropped.Block = nullptr;
      });
    }
  }
  block->Release();
}

void tRXSScriptCache::Clear() {
  // Blocks are released after the table is empty: a block's release may reach the engine.
  std::vector<tRXSScriptBlock *> blocks;
  for (auto *e = table_.Newest(); e; e = e->Older)
    if (e->Val.Block) blocks.push_back(e->Val.Block);
  table_.Clear();
  for (tRXSScriptBlock *b : blocks) b->Release();
}

}  // namespace RXS
