#include "rxs2/compiler/rxs_expression_node.h"

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

namespace {
namespace expression_node {

const tRXSString &AddName() {
  static const tRXSString name = InternGlobalString(tRXSString(u"add"));
  return name;
}

// The object of a literal's value, and the this it is called with.
iRXSDispatch2 *LiteralObject(const tRXSExpressionNode &node, iRXSDispatch2 *&objthis) {
  iRXSDispatch2 *object = nullptr, *context = nullptr;
  node.GetValue().AsObject(object, context);
  if (!object) ThrowError(RXSNullAccess().GetText());
  objthis = context ? context : object;
  return object;
}

}  // namespace expression_node
}  // namespace

void tRXSExpressionNode::AddChild(tRXSExpressionNode *node) {
  if (childCount_ < kInlineChildren) {
    inline_[childCount_] = node;
  } else {
    if (!more_) more_ = std::make_unique<std::vector<tRXSExpressionNode *>>();
    more_->push_back(node);
  }
  ++childCount_;
}

void tRXSExpressionNode::SetValue(const tRXSVariant &value) {
  value_.Assign(value);
  hasValue_ = true;
}

void tRXSExpressionNode::Empty() {
  childCount_ = 0;
  more_.reset();
  value_.Clear();
  hasValue_ = false;
}

void tRXSExpressionNode::AddArrayElement(const tRXSVariant &value) {
  iRXSDispatch2 *objthis = nullptr;
  iRXSDispatch2 *object = expression_node::LiteralObject(*this, objthis);
  // Held while the call runs: the object may drop the literal's own reference.
  tRXSVariant hold(GetValue());
  tRXSVariant arg(value);
  tRXSVariant *args[] = {&arg};
  const tRXSString &name = expression_node::AddName();
  object->FuncCall(0, name.c_str(), name.Record() ? &name.Record()->HashHint : nullptr, nullptr, 1, args, objthis);
}

void tRXSExpressionNode::AddDictionaryElement(const tRXSVariantString *name, const tRXSVariant &value) {
  iRXSDispatch2 *objthis = nullptr;
  iRXSDispatch2 *object = expression_node::LiteralObject(*this, objthis);
  tRXSVariant hold(GetValue());
  object->PropSet(MemberFlag::MemberEnsure, name ? name->Text() : u"", nullptr, &value, objthis);
}

}  // namespace RXS
