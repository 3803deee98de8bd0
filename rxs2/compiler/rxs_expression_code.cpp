// Expression code: one pass over a tree, registers from a counter the caller holds, results in
// a register or in the condition flag, and assignments passed down to the node naming the
// storage.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "rxs2/compiler/rxs_compile_diagnostics.h"
#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_token_codes.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_text_format.h"
#include "rxs2/vm/rxs_code_format.h"

namespace RXS {

namespace {
namespace expression_code {

using Request = tRXSLvalueRequest;
constexpr int32_t kFlag = tRXSInterCodeContext::kFlagResult;
constexpr int32_t kInvertedFlag = tRXSInterCodeContext::kInvertedFlagResult;

bool IsCompoundRequest(int32_t kind) { return kind >= VM_LOR && kind <= VM_MUL && (kind - VM_LOR) % 4 == 0; }

int32_t CompoundOpcode(int32_t kind) {
  switch (kind) {
    case T_AMPERSAND_EQUAL: return VM_BAND;
    case T_BAR_EQUAL: return VM_BOR;
    case T_CARET_EQUAL: return VM_BXOR;
    case T_MINUS_EQUAL: return VM_SUB;
    case T_PLUS_EQUAL: return VM_ADD;
    case T_PERCENT_EQUAL: return VM_MOD;
    case T_SLASH_EQUAL: return VM_DIV;
    case T_BACKSLASH_EQUAL: return VM_IDIV;
    case T_ASTERISK_EQUAL: return VM_MUL;
    case T_LOGICAL_OR_EQUAL: return VM_LOR;
    case T_LOGICAL_AND_EQUAL: return VM_LAND;
    case T_SHIFT_RIGHT_UNSIGNED_EQUAL: return VM_SR;
    case T_SHIFT_LEFT_EQUAL: return VM_SAL;
    case T_SHIFT_RIGHT_EQUAL: return VM_SAR;
    default: return -1;
  }
}

int32_t BinaryOpcode(int32_t kind) {
  switch (kind) {
    case T_BAR: return VM_BOR;
    case T_CARET: return VM_BXOR;
    case T_AMPERSAND: return VM_BAND;
    case T_SHIFT_RIGHT: return VM_SAR;
    case T_SHIFT_LEFT: return VM_SAL;
    case T_SHIFT_RIGHT_UNSIGNED: return VM_SR;
    case T_PERCENT: return VM_MOD;
    case T_SLASH: return VM_DIV;
    case T_BACKSLASH: return VM_IDIV;
    case T_ASTERISK: return VM_MUL;
    case T_PLUS: return VM_ADD;
    case T_MINUS: return VM_SUB;
    default: return -1;
  }
}

struct Comparison {
  int32_t opcode;
  bool inverted;
  // "<=" and ">=": the strict test first; when it fails, the opposite one, and neither
  // holding means equal unless an operand is a NaN (which is not itself).
  bool orEqual = false;
  int32_t opposite = 0;
};

bool ComparisonOf(int32_t kind, Comparison &out) {
  switch (kind) {
    case T_EQUAL_EQUAL: out = {VM_CEQ, false}; return true;
    case T_NOT_EQUAL: out = {VM_CEQ, true}; return true;
    case T_STRICT_EQUAL: out = {VM_CDEQ, false}; return true;
    case T_STRICT_NOT_EQUAL: out = {VM_CDEQ, true}; return true;
    case T_LESS: out = {VM_CLT, false}; return true;
    case T_GREATER: out = {VM_CGT, false}; return true;
    case T_LESS_EQUAL: out = {VM_CLT, false, true, VM_CGT}; return true;
    case T_GREATER_EQUAL: out = {VM_CGT, false, true, VM_CLT}; return true;
    default: return false;
  }
}

int32_t UnaryOpcode(int32_t kind, bool valueWanted) {
  switch (kind) {
    case T_TILDE: return VM_BNOT;
    case T_SHARP: return VM_ASC;
    case T_DOLLAR: return VM_CHR;
    case T_ISVALID: return VM_CHKINV;
    case T_INVALIDATE: return VM_INV;
    case T_INT: return VM_INT;
    case T_REAL: return VM_REAL;
    case T_STRING: return VM_STR;
    case T_OCTET: return VM_OCTET;
    case T_UNARY_PLUS: return VM_NUM;
    case T_UNARY_MINUS: return VM_CHS;
    case T_POST_EVAL: return valueWanted ? VM_EVAL : VM_EEXP;
    default: return -1;
  }
}

int32_t R(int32_t reg) { return RegisterWord(reg); }
int32_t D(int32_t index) { return DataWord(index); }

// Thrown past the depth cap, caught where the tree's generation began.
struct TooDeep {
  int32_t position;
};

// Raised flag of the context, lowered on every way out.
struct FlagScope {
  explicit FlagScope(bool &flag) : flag(flag) { flag = true; }
  ~FlagScope() { flag = false; }
  bool &flag;
};

class ExpressionWriter {
 public:
  ExpressionWriter(tRXSInterCodeContext &c, int32_t &counter, int32_t mode, Request request)
      : c_(c), counter_(counter), mode_(mode), request_(request) {}

  int32_t Write(tRXSExpressionNode *node);

 private:
  bool ValueWanted() const { return (mode_ & 1) != 0; }
  bool FlagWanted() const { return (mode_ & 2) != 0; }

  // The opcode word at the node's position, its operands without.
  void Emit(int32_t position, std::initializer_list<int32_t> words) {
    bool first = true;
    for (int32_t w : words) {
      c_.EmitWord(w, first ? position : -1);
      first = false;
    }
  }
  int32_t Gen(tRXSExpressionNode *node, int32_t mode, Request request = {}) {
    return c_.GenerateExpression(counter_, node, mode, request);
  }
  void Report(const tRXSMessage &message, int32_t position) {
    ReportCompileError(tRXSString(message.GetText()), c_.OwnerBlock, position);
  }
  // False (reported) when the node was asked for storage it does not name.
  bool CheckNotLvalue(const tRXSExpressionNode *node) {
    if (request_.RequestKind == Request::kRead) return true;
    Report(RXSCannotModifyLHS(), node->Position);
    return false;
  }
  // A register the code may change in place.
  int32_t Modifiable(int32_t reg, int32_t position) {
    if (reg > 0) return reg;
    int32_t r = counter_++;
    Emit(position, {VM_CP, R(r), R(reg)});
    return r;
  }
  // A register result read as the flag.
  int32_t AsFlag(int32_t result, int32_t position) {
    if (result == kFlag || result == kInvertedFlag) return result;
    Emit(position, {VM_TT, R(result)});
    return kFlag;
  }
  int32_t Jump(int32_t opcode, int32_t position) { return c_.EmitJump(opcode, position); }

  int32_t Constant(tRXSExpressionNode *node);
  int32_t Identifier(tRXSExpressionNode *node);
  int32_t Member(tRXSExpressionNode *node);
  int32_t PropertyAccess(tRXSExpressionNode *node);
  int32_t MemberOf(tRXSExpressionNode *node, int32_t objectKind, tRXSExpressionNode *name);
  int32_t Super(tRXSExpressionNode *node);
  int32_t Assign(tRXSExpressionNode *node);
  int32_t Binary(tRXSExpressionNode *node, int32_t opcode);
  int32_t Compare(tRXSExpressionNode *node, const Comparison &cmp);
  int32_t Not(tRXSExpressionNode *node);
  int32_t Logical(tRXSExpressionNode *node);
  int32_t Conditional(tRXSExpressionNode *node);
  int32_t Swap(tRXSExpressionNode *node);
  int32_t IfSuffix(tRXSExpressionNode *node);
  int32_t Call(tRXSExpressionNode *node);
  void Arguments(tRXSExpressionNode *list);
  int32_t InlineArray(tRXSExpressionNode *node);
  int32_t InlineDictionary(tRXSExpressionNode *node);
  int32_t RegularExpression(tRXSExpressionNode *node);
  int32_t WithObject(tRXSExpressionNode *node);

  tRXSInterCodeContext &c_;
  int32_t &counter_;
  int32_t mode_;
  Request request_;
};

int32_t ExpressionWriter::Write(tRXSExpressionNode *node) {
  const int32_t kind = node->Kind;
  const int32_t pos = node->Position;
  switch (kind) {
    case T_CONSTANT: return Constant(node);
    case T_IDENTIFIER: return Identifier(node);
    case T_THIS:
      CheckNotLvalue(node);
      return kThisRegister;
    case T_THIS_PROXY: return -c_.ReservedRegisterCount;
    case T_GLOBAL: {
      CheckNotLvalue(node);
      if (!ValueWanted()) return 0;
      int32_t r = counter_++;
      Emit(pos, {VM_GLOBAL, R(r)});
      return r;
    }
    case T_WITH_DOT_PROXY: return WithObject(node);
    case T_SUPER: return Super(node);
    case T_VOID: CheckNotLvalue(node); return 0;
    case T_COMMA:
      Gen(node->Child(0), 0);
      return Gen(node->Child(1), mode_, request_);
    case T_EQUAL: return Assign(node);
    case T_INCREMENT:
    case T_DECREMENT:
    case T_POST_INCREMENT:
    case T_POST_DECREMENT:
    case T_DELETE: {
      CheckNotLvalue(node);
      int32_t step = kind == T_INCREMENT        ? Request::kPreIncrement
                     : kind == T_DECREMENT      ? Request::kPreDecrement
                     : kind == T_POST_INCREMENT ? Request::kPostIncrement
                     : kind == T_POST_DECREMENT ? Request::kPostDecrement
                                                : Request::kDelete;
      return Gen(node->Child(0), mode_, {step, 0});
    }
    case T_DOT:
    case T_LBRACKET: return Member(node);
    case T_IGNORE_PROPERTY: {
      Request r = request_;
      if (r.RequestKind == Request::kAssign)
        r.RequestKind = Request::kWriteIgnoringProperty;
      else if (r.RequestKind == Request::kRead)
        r.RequestKind = Request::kReadIgnoringProperty;
      else
        Report(RXSCannotModifyLHS(), pos);
      return Gen(node->Child(0), mode_, r);
    }
    case T_PROPERTY_ACCESS: return PropertyAccess(node);
    case T_WITH_DOT: return MemberOf(node, T_WITH_DOT_PROXY, node->Child(0));
    case T_INSTANCEOF: {
      int32_t a = Modifiable(Gen(node->Child(0), 1), pos);
      int32_t b = Gen(node->Child(1), 1);
      Emit(pos, {VM_CHKINS, R(a), R(b)});
      return a;
    }
    case T_INCONTEXTOF: {
      if (!ValueWanted()) return 0;
      int32_t a = Gen(node->Child(0), 1, request_);
      int32_t b = Gen(node->Child(1), 1);
      a = Modifiable(a, pos);
      Emit(pos, {VM_CHGTHIS, R(a), R(b)});
      return a;
    }
    case T_EXCLAMATION: return Not(node);
    case T_TYPEOF: {
      CheckNotLvalue(node);
      tRXSExpressionNode *child = node->Child(0);
      if (child && (child->Kind == T_DOT || child->Kind == T_LBRACKET || child->Kind == T_WITH_DOT))
        return Gen(child, 1, {Request::kTypeOf, 0});
      int32_t a = Modifiable(Gen(child, 1), pos);
      Emit(pos, {VM_TYPEOF, R(a)});
      return a;
    }
    case T_LOGICAL_OR:
    case T_LOGICAL_AND: return Logical(node);
    case T_QUESTION: return Conditional(node);
    case T_SWAP: return Swap(node);
    case T_IF: return IfSuffix(node);
    case T_ELLIPSIS: c_.MarkArgumentOmission(pos); return 0;
    case T_LPAREN:
    case T_NEW: return Call(node);
    case T_INLINE_ARRAY: return InlineArray(node);
    case T_INLINE_DICTIONARY: return InlineDictionary(node);
    case T_REGEXP: return RegularExpression(node);
    default: break;
  }
  int32_t op = CompoundOpcode(kind);
  if (op >= 0) {
    CheckNotLvalue(node);
    int32_t a = Gen(node->Child(1), 1);
    return Gen(node->Child(0), mode_, {op, a});
  }
  op = BinaryOpcode(kind);
  if (op >= 0) return Binary(node, op);
  Comparison cmp;
  if (ComparisonOf(kind, cmp)) return Compare(node, cmp);
  op = UnaryOpcode(kind, ValueWanted());
  if (op >= 0) {
    CheckNotLvalue(node);
    int32_t a = Modifiable(Gen(node->Child(0), 1), pos);
    Emit(pos, {op, R(a)});
    return a;
  }
  // `in` and the kinds that only stand inside their parents make no code.
  return 0;
}

int32_t ExpressionWriter::Constant(tRXSExpressionNode *node) {
  CheckNotLvalue(node);
  if (!ValueWanted()) return 0;
  int32_t k = c_.AddConstant(node->GetValue());
  int32_t r = counter_++;
  Emit(node->Position, {VM_CONST, R(r), D(k)});
  return r;
}

int32_t ExpressionWriter::Identifier(tRXSExpressionNode *node) {
  const int32_t pos = node->Position;
  tRXSString name = node->GetValue().AsStringValue();
  int32_t v = c_.InSuperClassExpression ? -1 : c_.Scopes.Find(name.c_str());
  if (v < 0) return MemberOf(node, c_.InSuperClassExpression ? T_GLOBAL : T_THIS_PROXY, node);

  const int32_t x = -(c_.ReservedRegisterCount + 1 + v);
  const int32_t req = request_.RequestKind;
  switch (req) {
    case Request::kRead: return x;
    case Request::kAssign: Emit(pos, {VM_CP, R(x), R(request_.Source)}); return 0;
    case Request::kPreIncrement:
    case Request::kPreDecrement:
      Emit(pos, {req == Request::kPreIncrement ? VM_INC : VM_DEC, R(x)});
      return ValueWanted() ? x : 0;
    case Request::kPostIncrement:
    case Request::kPostDecrement: {
      int32_t step = req == Request::kPostIncrement ? VM_INC : VM_DEC;
      if (!ValueWanted()) {
        Emit(pos, {step, R(x)});
        return 0;
      }
      int32_t r = counter_++;
      Emit(pos, {VM_CP, R(r), R(x)});
      Emit(pos, {step, R(x)});
      return r;
    }
    case Request::kDelete: {
      c_.Scopes.Forget(name.c_str());
      if (!ValueWanted()) return 0;
      int32_t k = c_.AddConstant(tRXSVariant::FromInteger(1));
      int32_t r = counter_++;
      Emit(pos, {VM_CONST, R(r), D(k)});
      return r;
    }
    default:
      if (IsCompoundRequest(req)) {
        Emit(pos, {req, R(x), R(request_.Source)});
        return ValueWanted() ? x : 0;
      }
      Report(RXSCannotModifyLHS(), pos);
      return 0;
  }
}

// The node as `.` over an object node of the given kind, the name from `name`'s value.
int32_t ExpressionWriter::MemberOf(tRXSExpressionNode *node, int32_t objectKind, tRXSExpressionNode *name) {
  tRXSExpressionNode *object = c_.MakeNode(objectKind);
  object->Position = node->Position;
  tRXSExpressionNode *member = c_.MakeNode(T_DOT);
  member->Position = node->Position;
  member->AddChild(object);
  member->AddChild(name);
  return Gen(member, mode_, request_);
}

int32_t ExpressionWriter::Member(tRXSExpressionNode *node) {
  const int32_t pos = node->Position;
  const bool byName = node->Kind == T_DOT;
  tRXSExpressionNode *objectNode = node->Child(0);
  int32_t o = Gen(objectNode, 1);
  int32_t k;
  if (byName) {
    tRXSExpressionNode *nameNode = node->Child(1);
    k = D(c_.AddConstant(nameNode ? nameNode->GetValue() : tRXSVariant()));
  } else {
    k = R(Gen(node->Child(1), 1));
  }
  const int32_t form = byName ? kFamilyByName : kFamilyByKey;
  const int32_t req = request_.RequestKind;
  const int32_t src = request_.Source;
  auto wanted = [&] { return ValueWanted() ? counter_++ : 0; };
  switch (req) {
    case Request::kRead: {
      int32_t r = counter_++;
      Emit(pos, {byName ? VM_GPD : VM_GPI, R(r), R(o), k});
      return r;
    }
    case Request::kAssign: {
      bool throughProxy = objectNode && objectNode->Kind == T_THIS_PROXY;
      int32_t op = byName ? (throughProxy ? VM_SPD : VM_SPDE) : (throughProxy ? VM_SPI : VM_SPIE);
      Emit(pos, {op, R(o), k, R(src)});
      return src;
    }
    case Request::kPreIncrement:
    case Request::kPreDecrement: {
      int32_t w = wanted();
      Emit(pos, {(req == Request::kPreIncrement ? VM_INC : VM_DEC) + form, R(w), R(o), k});
      return w;
    }
    case Request::kPostIncrement:
    case Request::kPostDecrement: {
      int32_t r = 0;
      if (ValueWanted()) {
        r = counter_++;
        Emit(pos, {byName ? VM_GPD : VM_GPI, R(r), R(o), k});
      }
      Emit(pos, {(req == Request::kPostIncrement ? VM_INC : VM_DEC) + form, R(0), R(o), k});
      return r;
    }
    case Request::kDelete: {
      int32_t w = wanted();
      Emit(pos, {byName ? VM_DELD : VM_DELI, R(w), R(o), k});
      return w;
    }
    case Request::kMethodCall: {
      int32_t w = wanted();
      Emit(pos, {byName ? VM_CALLD : VM_CALLI, R(w), R(o), k});
      c_.EmitCallArguments();
      return w;
    }
    case Request::kTypeOf: {
      int32_t w = wanted();
      Emit(pos, {byName ? VM_TYPEOFD : VM_TYPEOFI, R(w), R(o), k});
      return w;
    }
    case Request::kReadIgnoringProperty: {
      int32_t r = counter_++;
      Emit(pos, {byName ? VM_GPDS : VM_GPIS, R(r), R(o), k});
      return r;
    }
    case Request::kWriteIgnoringProperty:
      Emit(pos, {byName ? VM_SPDS : VM_SPIS, R(o), k, R(src)});
      return src;
    default:
      if (IsCompoundRequest(req)) {
        int32_t w = wanted();
        Emit(pos, {req + form, R(w), R(o), k, R(src)});
        return w;
      }
      Report(RXSCannotModifyLHS(), pos);
      return 0;
  }
}

int32_t ExpressionWriter::PropertyAccess(tRXSExpressionNode *node) {
  const int32_t pos = node->Position;
  int32_t d = Gen(node->Child(0), 1);
  const int32_t req = request_.RequestKind;
  const int32_t src = request_.Source;
  switch (req) {
    case Request::kRead: {
      int32_t r = counter_++;
      Emit(pos, {VM_GETP, R(r), R(d)});
      return r;
    }
    case Request::kAssign: Emit(pos, {VM_SETP, R(d), R(src)}); return src;
    case Request::kPreIncrement:
    case Request::kPreDecrement: {
      int32_t w = ValueWanted() ? counter_++ : 0;
      Emit(pos, {(req == Request::kPreIncrement ? VM_INC : VM_DEC) + kFamilyProperty, R(w), R(d)});
      return w;
    }
    case Request::kPostIncrement:
    case Request::kPostDecrement: {
      int32_t r = 0;
      if (ValueWanted()) {
        r = counter_++;
        Emit(pos, {VM_GETP, R(r), R(d)});
      }
      Emit(pos, {(req == Request::kPostIncrement ? VM_INC : VM_DEC) + kFamilyProperty, R(0), R(d)});
      return r;
    }
    default:
      if (IsCompoundRequest(req)) {
        int32_t w = ValueWanted() ? counter_++ : 0;
        Emit(pos, {req + kFamilyProperty, R(w), R(d), R(src)});
        return w;
      }
      Report(RXSCannotModifyLHS(), pos);
      return 0;
  }
}

int32_t ExpressionWriter::WithObject(tRXSExpressionNode *node) {
  for (auto it = c_.NestStack.rbegin(); it != c_.NestStack.rend(); ++it)
    if (it->NestKind == tRXSNestRecord::kWith) return it->Register;
  // Outside every with statement the names are the global object's.
  if (!ValueWanted()) return 0;
  int32_t r = counter_++;
  Emit(node->Position, {VM_GLOBAL, R(r)});
  return r;
}

int32_t ExpressionWriter::Super(tRXSExpressionNode *node) {
  tRXSInterCodeContext *owner = c_.ParentContext;
  if (owner && owner->ContextKind == kContextProperty) owner = owner->ParentContext;
  tRXSExpressionNode *superClass = owner ? owner->SuperClassNode : nullptr;
  if (!superClass) {
    Report(RXSCannotGetSuper(), node->Position);
    return 0;
  }
  FlagScope inSuper(c_.InSuperClassExpression);
  return Gen(superClass, mode_, request_);
}

int32_t ExpressionWriter::Assign(tRXSExpressionNode *node) {
  CheckNotLvalue(node);
  if (FlagWanted()) c_.ReportWarning(RXSSubstitutionInBooleanContext().GetText(), node->Position);
  int32_t a = Gen(node->Child(1), 1);
  Gen(node->Child(0), 0, {Request::kAssign, a});
  return a;
}

int32_t ExpressionWriter::Binary(tRXSExpressionNode *node, int32_t opcode) {
  CheckNotLvalue(node);
  int32_t a = Modifiable(Gen(node->Child(0), 1), node->Position);
  int32_t b = Gen(node->Child(1), 1);
  Emit(node->Position, {opcode, R(a), R(b)});
  return a;
}

int32_t ExpressionWriter::Compare(tRXSExpressionNode *node, const Comparison &cmp) {
  CheckNotLvalue(node);
  int32_t a = Gen(node->Child(0), 1);
  if (!FlagWanted()) a = Modifiable(a, node->Position);
  int32_t b = Gen(node->Child(1), 1);
  Emit(node->Position, {cmp.opcode, R(a), R(b)});
  if (cmp.orEqual) {
    const int32_t pos = node->Position;
    const int32_t strict = Jump(VM_JF, pos);
    Emit(pos, {cmp.opposite, R(a), R(b)});
    Emit(pos, {VM_NF});
    const int32_t opposite = Jump(VM_JNF, pos);
    Emit(pos, {VM_CDEQ, R(a), R(a)});
    const int32_t leftNaN = Jump(VM_JNF, pos);
    Emit(pos, {VM_CDEQ, R(b), R(b)});
    for (const int32_t p : {strict, opposite, leftNaN}) c_.PatchJumpToHere(p);
  }
  if (FlagWanted()) return cmp.inverted ? kInvertedFlag : kFlag;
  Emit(node->Position, {cmp.inverted ? VM_SETNF : VM_SETF, R(a)});
  return a;
}

int32_t ExpressionWriter::Not(tRXSExpressionNode *node) {
  CheckNotLvalue(node);
  int32_t b = Gen(node->Child(0), mode_);
  if (FlagWanted()) {
    if (b == kFlag) return kInvertedFlag;
    if (b == kInvertedFlag) return kFlag;
    Emit(node->Position, {VM_TF, R(b)});
    return kFlag;
  }
  b = Modifiable(b, node->Position);
  Emit(node->Position, {VM_LNOT, R(b)});
  return b;
}

int32_t ExpressionWriter::Logical(tRXSExpressionNode *node) {
  CheckNotLvalue(node);
  const int32_t pos = node->Position;
  const bool isOr = node->Kind == T_LOGICAL_OR;
  int32_t a = Gen(node->Child(0), 3);
  int32_t aRegister = a;
  if (a != kFlag && a != kInvertedFlag) a = AsFlag(a, pos);
  const bool inverted = a == kInvertedFlag;
  // || leaves when the left is true, && when it is false.
  int32_t p = Jump(isOr != inverted ? VM_JF : VM_JNF, pos);
  int32_t b = Gen(node->Child(1), 3);
  if (b == kFlag || b == kInvertedFlag) {
    if ((b == kInvertedFlag) != inverted) Emit(pos, {VM_NF});
  } else {
    Emit(pos, {inverted ? VM_TF : VM_TT, R(b)});
  }
  c_.PatchJumpToHere(p);
  if (FlagWanted()) return a;
  if (aRegister > 0) {
    Emit(pos, {VM_SETF, R(aRegister)});
    return aRegister;
  }
  int32_t r = counter_++;
  Emit(pos, {inverted ? VM_SETNF : VM_SETF, R(r)});
  return r;
}

int32_t ExpressionWriter::Conditional(tRXSExpressionNode *node) {
  const int32_t pos = node->Position;
  int32_t c = AsFlag(Gen(node->Child(0), 3), pos);
  const int32_t t0 = counter_;
  int32_t p = Jump(c == kInvertedFlag ? VM_JF : VM_JNF, pos);
  int32_t b = Gen(node->Child(1), mode_, request_);
  int32_t result = b;
  if (FlagWanted()) {
    if (b == kInvertedFlag)
      Emit(pos, {VM_NF});
    else if (b != kFlag)
      Emit(pos, {VM_TT, R(b)});
    result = kFlag;
  } else if (ValueWanted() && b <= 0) {
    result = counter_++;
    Emit(pos, {VM_CP, R(result), R(b)});
  }
  int32_t q = Jump(VM_JMP, pos);
  c_.PatchJumpToHere(p);
  const int32_t t1 = counter_;
  counter_ = t0;
  int32_t d = Gen(node->Child(2), mode_, request_);
  if (FlagWanted()) {
    if (d == kInvertedFlag)
      Emit(pos, {VM_NF});
    else if (d != kFlag)
      Emit(pos, {VM_TT, R(d)});
  } else if (ValueWanted() && d != result) {
    Emit(pos, {VM_CP, R(result), R(d)});
    ++counter_;
  }
  c_.PatchJumpToHere(q);
  counter_ = std::max(t1, counter_);
  return result;
}

int32_t ExpressionWriter::Swap(tRXSExpressionNode *node) {
  // A swap has neither a value nor storage. Refused as either, its operands are not written:
  // each is written twice, so swaps nested as operands would cost twice as much a level.
  if (ValueWanted()) {
    Report(RXSCannotGetResult(), node->Position);
    return 0;
  }
  if (!CheckNotLvalue(node)) return 0;
  int32_t a = Modifiable(Gen(node->Child(0), 1), node->Position);
  int32_t b = Gen(node->Child(1), 1);
  Gen(node->Child(0), 0, {Request::kAssign, b});
  Gen(node->Child(1), 0, {Request::kAssign, a});
  return 0;
}

int32_t ExpressionWriter::IfSuffix(tRXSExpressionNode *node) {
  if (ValueWanted()) Report(RXSCannotGetResult(), node->Position);
  int32_t c = AsFlag(Gen(node->Child(1), 3), node->Position);
  int32_t p = Jump(c == kInvertedFlag ? VM_JF : VM_JNF, node->Position);
  Gen(node->Child(0), 0, request_);
  c_.PatchJumpToHere(p);
  return 0;
}

// The argument nodes nest the earlier arguments in their second child; they are added in
// source order, walked without recursion so a long list costs no stack.
void ExpressionWriter::Arguments(tRXSExpressionNode *list) {
  if (!list) return;
  if (list->Kind != T_ARGUMENT) {
    Gen(list, 1);  // "..." marks the omission
    return;
  }
  // A call without arguments: one argument node with no expression.
  if (list->ChildCount() <= 1 && !list->Child(0)) return;
  std::vector<tRXSExpressionNode *> chain;
  for (tRXSExpressionNode *n = list; n && n->Kind == T_ARGUMENT; n = n->Child(1)) chain.push_back(n);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    tRXSExpressionNode *e = (*it)->Child(0);
    if (!e) {
      c_.AddCallArgument(0, kArgumentPlain);
    } else if (e->Kind == T_EXPANDED_ARGUMENT) {
      if (tRXSExpressionNode *array = e->Child(0))
        c_.AddCallArgument(Gen(array, 1), kArgumentExpandArray);
      else
        c_.AddCallArgument(0, kArgumentExpandUnnamed);
    } else {
      c_.AddCallArgument(Gen(e, 1), kArgumentPlain);
    }
  }
}

int32_t ExpressionWriter::Call(tRXSExpressionNode *node) {
  tRXSExpressionNode *callee = node->Child(0);
  bool method = false;
  if (node->Kind == T_LPAREN && callee) {
    if (callee->Kind == T_DOT || callee->Kind == T_LBRACKET) {
      method = true;
    } else if (callee->Kind == T_IDENTIFIER) {
      method = c_.InSuperClassExpression || c_.Scopes.Find(callee->GetValue().AsStringValue().c_str()) < 0;
    }
  }
  int32_t r = 0;
  if (!method && ValueWanted()) r = counter_++;
  c_.CallArgumentStack.emplace_back();
  struct FramePop {
    tRXSInterCodeContext &c;
    ~FramePop() { c.PopCallArguments(); }
  } pop{c_};
  const int32_t d = counter_;
  Arguments(node->Child(1));
  if (method) return Gen(callee, mode_, {Request::kMethodCall, 0});
  int32_t f = Gen(callee, 1);
  Emit(node->Position, {node->Kind == T_NEW ? VM_NEW : VM_CALL, R(r), R(f)});
  c_.EmitCallArguments();
  c_.RaiseMaxTempRegister(counter_ - 1);
  counter_ = d;
  return r;
}

int32_t ExpressionWriter::InlineArray(tRXSExpressionNode *node) {
  const int32_t pos = node->Position;
  int32_t k = c_.AddConstant(tRXSVariant::FromText(u"Array"));
  const int32_t r = counter_;
  Emit(pos, {VM_GLOBAL, R(r)});
  Emit(pos, {VM_GPD, R(r + 1), R(r), D(k)});
  Emit(pos, {VM_NEW, R(r), R(r + 1), 0});
  int32_t z = c_.AddConstant(tRXSVariant::FromInteger(0));
  Emit(pos, {VM_CONST, R(r + 1), D(z)});
  counter_ += 2;
  c_.LiteralStack.emplace_back(r, r + 1);
  bool empty = node->ChildCount() == 1 && node->Child(0) && !node->Child(0)->Child(0);
  if (!empty) {
    for (int32_t i = 0; i < node->ChildCount(); ++i) {
      tRXSExpressionNode *element = node->Child(i);
      const int32_t saved = counter_;
      int32_t e = element && element->Child(0) ? Gen(element->Child(0), 1) : 0;
      int32_t at = element ? element->Position : pos;
      Emit(at, {VM_SPIS, R(r), R(r + 1), R(e)});
      Emit(at, {VM_INC, R(r + 1)});
      c_.RaiseMaxTempRegister(counter_ - 1);
      counter_ = saved;
    }
  }
  c_.LiteralStack.pop_back();
  return ValueWanted() ? r : 0;
}

int32_t ExpressionWriter::InlineDictionary(tRXSExpressionNode *node) {
  const int32_t pos = node->Position;
  int32_t k = c_.AddConstant(tRXSVariant::FromText(u"Dictionary"));
  const int32_t r = counter_;
  Emit(pos, {VM_GLOBAL, R(r)});
  Emit(pos, {VM_GPD, R(r + 1), R(r), D(k)});
  Emit(pos, {VM_NEW, R(r), R(r + 1), 0});
  counter_ += 2;
  c_.RaiseMaxTempRegister(r + 1);
  counter_ = r + 1;
  c_.LiteralStack.emplace_back(r, 0);
  for (int32_t i = 0; i < node->ChildCount(); ++i) {
    tRXSExpressionNode *element = node->Child(i);
    if (!element) continue;
    const int32_t saved = counter_;
    int32_t n = Gen(element->Child(0), 1);
    int32_t v = Gen(element->Child(1), 1);
    Emit(element->Position, {VM_SPIS, R(r), R(n), R(v)});
    c_.RaiseMaxTempRegister(counter_ - 1);
    counter_ = saved;
  }
  c_.LiteralStack.pop_back();
  return ValueWanted() ? r : 0;
}

int32_t ExpressionWriter::RegularExpression(tRXSExpressionNode *node) {
  if (!ValueWanted()) return 0;
  int32_t k1 = c_.AddConstant(tRXSVariant::FromText(u"RegExp"));
  int32_t k2 = c_.AddConstant(node->GetValue());
  int32_t k3 = c_.AddConstant(tRXSVariant::FromText(u"_compile"));
  const int32_t r = counter_;
  Emit(node->Position, {VM_GLOBAL, R(r)});
  Emit(-1, {VM_GPD, R(r + 1), R(r), D(k1)});
  Emit(-1, {VM_CONST, R(r + 2), D(k2)});
  Emit(-1, {VM_NEW, R(r), R(r + 1), 0});
  Emit(-1, {VM_CALLD, R(0), R(r), D(k3), 1, R(r + 2)});
  counter_ += 3;
  c_.RaiseMaxTempRegister(r + 2);
  counter_ = r + 1;
  return r;
}

}  // namespace expression_code
}  // namespace

int32_t tRXSInterCodeContext::GenerateExpression(int32_t &counter, tRXSExpressionNode *node, int32_t mode,
                                                 tRXSLvalueRequest request) {
  using expression_code::TooDeep;
  if (!node) return 0;
  if (ExpressionDepth >= kMaxExpressionDepth) throw TooDeep{node->Position};
  struct Depth {
    tRXSInterCodeContext &c;
    explicit Depth(tRXSInterCodeContext &c) : c(c) { ++c.ExpressionDepth; }
    ~Depth() { --c.ExpressionDepth; }
  } depth(*this);
  if (ExpressionDepth > 1) return expression_code::ExpressionWriter(*this, counter, mode, request).Write(node);

  // The outermost level: a refused tree leaves no code behind.
  const int32_t codeStart = CodeLength();
  const size_t pairs = SourcePairs.size(), jumps = JumpPositions.size(), literals = LiteralStack.size();
  const int32_t lastPosition = LastSourcePosition;
  try {
    return expression_code::ExpressionWriter(*this, counter, mode, request).Write(node);
  } catch (const TooDeep &refused) {
    CodeWords.resize(size_t(codeStart));
    SourcePairs.resize(pairs);
    JumpPositions.resize(jumps);
    LiteralStack.resize(literals);
    LastSourcePosition = lastPosition;
    tRXSString text(RXSSyntaxError().GetText());
    ReplaceMessagePlaceholder(text, tRXSString(u"%1"), tRXSString(u"expression nested too deeply"), false);
    ReportCompileError(text, OwnerBlock, refused.position);
    return 0;
  }
}

int32_t tRXSInterCodeContext::GenerateStatementExpression(tRXSExpressionNode *node, int32_t mode) {
  int32_t counter = FirstTempRegister;
  int32_t result = GenerateExpression(counter, node, mode);
  RaiseMaxTempRegister(counter - 1);
  return result;
}

void tRXSInterCodeContext::AddCallArgument(int32_t reg, int32_t argumentKind) {
  if (CallArgumentStack.empty()) return;
  tRXSCallArguments &frame = CallArgumentStack.back();
  frame.Arguments.emplace_back(reg, argumentKind);
  if (argumentKind == kArgumentExpandArray || argumentKind == kArgumentExpandUnnamed) frame.Expanded = true;
}

void tRXSInterCodeContext::MarkArgumentOmission(int32_t sourcePosition) {
  if (ContextKind != kContextFunction && ContextKind != kContextExpressionFunction)
    ReportCompileError(tRXSString(RXSCannotOmit().GetText()), OwnerBlock, sourcePosition);
  if (!CallArgumentStack.empty()) CallArgumentStack.back().Omitted = true;
}

void tRXSInterCodeContext::EmitCallArguments() {
  static const tRXSCallArguments kNone;
  const tRXSCallArguments &frame = CallArgumentStack.empty() ? kNone : CallArgumentStack.back();
  if (frame.Omitted) {
    EmitWord(kArgumentsOmitted, -1);
  } else if (frame.Expanded) {
    EmitWord(kArgumentsExpanded, -1);
    EmitWord(int32_t(frame.Arguments.size()), -1);
    for (const auto &[reg, kind] : frame.Arguments) {
      EmitWord(kind, -1);
      EmitWord(RegisterWord(reg), -1);
    }
  } else {
    EmitWord(int32_t(frame.Arguments.size()), -1);
    for (const auto &argument : frame.Arguments) EmitWord(RegisterWord(argument.first), -1);
  }
}

int32_t tRXSInterCodeContext::EmitJump(int32_t opcode, int32_t sourcePosition) {
  int32_t at = CodeLength();
  AddJumpPosition();
  EmitWord(opcode, sourcePosition);
  EmitWord(0, -1);
  return at;
}

void tRXSInterCodeContext::PatchJumpToHere(int32_t at) {
  // Statement state left over from a recovered syntax error may name no jump of this code;
  // such a compilation fails anyway, and nothing is written outside the code.
  if (at < 0 || size_t(at) + 1 >= CodeWords.size()) return;
  CodeWords[size_t(at) + 1] = CodeLength() - at;
}

}  // namespace RXS
