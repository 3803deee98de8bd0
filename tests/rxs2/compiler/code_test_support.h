// Building expression trees and statements by hand for the code-generation tests, the way the
// parser's actions do, and compiling them in a block of their own.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "code_listing.h"
#include "compiler_test_support.h"
#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_token_codes.h"

namespace rxs2test {

class Trees {
 public:
  Trees(RXS::tRXSScriptBlock *block, RXS::tRXSInterCodeContext *c) : block_(block), c_(c) {}

  RXS::tRXSInterCodeContext &C() { return *c_; }
  RXS::tRXSScriptBlock *Block() { return block_; }

  RXS::tRXSExpressionNode *Id(const char16_t *name) {
    RXS::tRXSExpressionNode *n = c_->MakeNode(RXS::T_IDENTIFIER);
    n->SetValue(RXS::tRXSVariant::FromText(name));
    return n;
  }
  RXS::tRXSExpressionNode *Int(int64_t v) { return c_->MakeConstantNode(RXS::tRXSVariant::FromInteger(v)); }
  RXS::tRXSExpressionNode *Str(const char16_t *s) { return c_->MakeConstantNode(RXS::tRXSVariant::FromText(s)); }
  RXS::tRXSExpressionNode *Node(int32_t kind) { return c_->MakeNode(kind); }
  RXS::tRXSExpressionNode *Un(int32_t kind, RXS::tRXSExpressionNode *a) { return c_->MakeUnaryNode(kind, a); }
  RXS::tRXSExpressionNode *Bin(int32_t kind, RXS::tRXSExpressionNode *a, RXS::tRXSExpressionNode *b) {
    return c_->MakeBinaryNode(kind, a, b);
  }
  RXS::tRXSExpressionNode *Dot(RXS::tRXSExpressionNode *object, const char16_t *name) {
    return Bin(RXS::T_DOT, object, Str(name));
  }
  // callee(args...): argument nodes chained as the parser makes them; no args is one empty one.
  RXS::tRXSExpressionNode *Call(RXS::tRXSExpressionNode *callee, std::initializer_list<RXS::tRXSExpressionNode *> args) {
    RXS::tRXSExpressionNode *list = nullptr;
    if (args.size() == 0) list = Un(RXS::T_ARGUMENT, nullptr);
    for (RXS::tRXSExpressionNode *a : args) list = list ? Bin(RXS::T_ARGUMENT, a, list) : Un(RXS::T_ARGUMENT, a);
    return Bin(RXS::T_LPAREN, callee, list);
  }
  RXS::tRXSExpressionNode *CallWith(RXS::tRXSExpressionNode *callee, RXS::tRXSExpressionNode *list) {
    return Bin(RXS::T_LPAREN, callee, list);
  }
  int32_t Statement(RXS::tRXSExpressionNode *node, int32_t mode = 0) {
    return c_->GenerateStatementExpression(node, mode);
  }
  // A context under the current one, made current.
  RXS::tRXSInterCodeContext *Open(const char16_t *name, int32_t kind) {
    c_ = static_cast<RXS::tRXSInterCodeContext *>(block_->BeginContext(name, kind));
    return c_;
  }
  // Finishes the current context and makes its parent current.
  void Close() {
    c_->FinishCode();
    block_->EndContext();
    c_ = static_cast<RXS::tRXSInterCodeContext *>(block_->CurrentContext());
  }

 private:
  RXS::tRXSScriptBlock *block_;
  RXS::tRXSInterCodeContext *c_;
};

class CodeWorld : public CompilerWorld {
 protected:
  // Runs `body` in a top-level context (and, for any other kind, a context of that kind
  // under it, with a scope holding `locals`); the first compile error, or "". (Nothing runs
  // the code: the block's attempt to is not looked at.)
  std::string Build(int32_t kind, std::vector<std::u16string> locals, const std::function<void(Trees &)> &body) {
    std::string error;
    CompileWith(u"test", u"a", [&](RXS::tRXSScriptBlock *block) {
      auto *top = static_cast<RXS::tRXSInterCodeContext *>(block->BeginContext(u"global", RXS::kContextTopLevel));
      Trees t(block, top);
      if (kind != RXS::kContextTopLevel) {
        t.Open(u"f", kind);
        t.C().OpenBlock();
        for (const std::u16string &name : locals) t.C().Scopes.Declare(name.c_str());
      }
      try {
        body(t);
      } catch (const RXS::eRXSError &e) {
        error = e.what();
      }
      if (error.empty() && block->ErrorCount() > 0) error = U8(block->FirstError());
      while (block->CurrentContext()) block->EndContext();
    });
    return error;
  }
};

}  // namespace rxs2test
