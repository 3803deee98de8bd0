#include "rxs2/compiler/rxs_script_actions.h"

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

const char16_t *Name(const tRXSTokenizer &lexer, int32_t index) {
  const tRXSVariant &v = lexer.Value(index);
  return v.Type() == tRXSVariant::kString && v.StringRecord() ? v.StringRecord()->Text() : u"";
}

void OpenContext(tRXSScriptBlock *block, const char16_t *name, int32_t kind) { block->BeginContext(name, kind); }

void EndContext(tRXSScriptBlock *block) {
  if (tRXSInterCodeContext *c = CurrentContext(block)) c->FinishCode();
  block->EndContext();
}

tRXSExpressionNode *EndFunctionExpression(tRXSScriptBlock *block) {
  tRXSInterCodeContext *function = CurrentContext(block);
  function->AddRef();
  try {
    EndContext(block);
  } catch (...) {
    function->Release();
    throw;
  }
  tRXSVariant value;
  value.SetObject(function, nullptr);
  function->Release();
  return ValueNode(block, T_CONSTANT, value);
}

void OpenFor(tRXSScriptBlock *block) {
  tRXSInterCodeContext *c = CurrentContext(block);
  c->PushNest(tRXSNestRecord::kFor);
  c->OpenBlock();
}

tRXSExpressionNode *ValueNode(tRXSScriptBlock *block, int32_t kind, const tRXSVariant &value) {
  tRXSExpressionNode *node = CurrentContext(block)->MakeNode(kind);
  node->SetValue(value);
  return node;
}

tRXSExpressionNode *NameNode(tRXSScriptBlock *block, const tRXSTokenizer &lexer, int32_t index) {
  return ValueNode(block, T_CONSTANT, lexer.Value(index));
}

void OpenLiteral(tRXSScriptBlock *block, tRXSExpressionNode *node) {
  CurrentContext(block)->OpenLiteralNodes.push_back(node);
}

tRXSExpressionNode *TopLiteral(tRXSScriptBlock *block) {
  auto &open = CurrentContext(block)->OpenLiteralNodes;
  if (open.empty()) ThrowError(RXSInternalError().GetText());
  return open.back();
}

tRXSExpressionNode *CloseLiteral(tRXSScriptBlock *block) {
  tRXSExpressionNode *node = TopLiteral(block);
  CurrentContext(block)->OpenLiteralNodes.pop_back();
  return node;
}

void OpenConstantLiteral(tRXSScriptBlock *block, BuiltinClass which) {
  auto make = which == kArrayClass ? Hooks().CreateArrayObject : Hooks().CreateDictionaryObject;
  if (!make) ThrowError(RXSInternalError().GetText());
  iRXSDispatch2 *object = make();
  // The literal is its own context: an element read on it must reach its own native part,
  // not that of whatever object the reading code runs on.
  tRXSVariant value;
  value.SetObject(object, object);
  object->Release();
  OpenLiteral(block, ValueNode(block, T_CONSTANT, value));
}

void AddConstantDictionaryElement(tRXSScriptBlock *block, const tRXSTokenizer &lexer, int32_t nameIndex,
                                  int32_t valueIndex) {
  tRXSString name = lexer.Value(nameIndex).AsStringValue();
  TopLiteral(block)->AddDictionaryElement(name.Record(), lexer.Value(valueIndex));
}

void EmitThrow(tRXSScriptBlock *block, tRXSExpressionNode *value) {
  tRXSInterCodeContext *c = CurrentContext(block);
  int32_t reg = c->GenerateStatementExpression(value, 1);
  int32_t position = value ? value->Position : -1;
  c->EmitWord(VM_THROW, position);
  c->EmitWord(RegisterWord(reg), position);
}

}  // namespace RXS
