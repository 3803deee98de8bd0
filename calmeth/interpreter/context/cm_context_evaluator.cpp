// The expression evaluator: precedence climbing straight over the code tree, primaries,
// member access, indexing, calls, casts and the short-circuit and conditional operators.
#include "calmeth/interpreter/cm_context.h"

#include <cwchar>

#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "calmeth/values/reference/cm_reference.h"
#include "system/memory/script_limits.h"
#include "system/string/s_string.h"

namespace Calmeth {

namespace {

constexpr uint32_t kWordThis = 40;
constexpr uint32_t kOperatorNew = 41;
constexpr uint32_t kWordSuper = 41;
constexpr uint32_t kWordFirstPrimitive = 32;
constexpr uint32_t kWordLastPrimitive = 39;
constexpr uint32_t kNoLimit = 0x7FFFFFFF;
constexpr uint32_t kOperatorAddAssign = 26;
// Nested evaluation frames are large: the nesting stays well inside a thread's native stack
// whatever the configured call depth.
constexpr uint32_t kMaxEvaluationDepth = 1024;

SSystem::SString Text(const wchar_t *a, const SSystem::SString &b, const wchar_t *c) {
  SSystem::SString out(a);
  out += b;
  out += c;
  return out;
}

// Whether the next code is a plain `=`: the member or element just read is a store's target.
bool NextIsPlainAssignment(CMCodeStream &stream) {
  CMCode *after = stream.Peek(0);
  return after != nullptr && after->GetKind() == CMCode::kindOperator &&
         static_cast<CMCodeOperator *>(after)->GetCode() == kOperatorAssign;
}

// A member that a "." or a store by name does not find: a frozen or closed map refuses the
// store itself, as its own store would; otherwise the member is missing, or the value is null.
void RaiseMemberMiss(CMContext &ctx, CMObject *value, const SSystem::SString &name, bool assigned) {
  auto *map = BSLCast<CMDynamicObject>(value->Dereference());
  if (map != nullptr && assigned && map->GetChangeMode() != CMDynamicObject::kOpen) {
    ctx.ThrowException(map->GetChangeMode() == CMDynamicObject::kFrozen ? L"メンバの追加は禁止されています"
                                                                     : L"メンバの変更は禁止されています",
                       nullptr);
  } else if (value->Dereference() != nullptr) {
    ctx.ThrowException(Text(L"", name, L" メンバが見つかりません").GetWideCharArray(), nullptr);
  } else {
    ctx.ThrowException(Text(L"null ポインタに対して ", name, L" メンバを参照しています").GetWideCharArray(),
                       L"NullPointerException");
  }
}

bool IsStructureArray(CMObject *value) {
  CMObject *designated = value->Dereference();
  return designated != nullptr && designated->GetKind() == kKindStructuredPointer;
}

// The value of a literal name (null, true, false, undefined), or null for any other name;
// the first unit tells which of them the name can be.
CMObject *LiteralOfName(CMContext &ctx, const wchar_t *name) {
  switch (name[0]) {
    case L'n':
      return std::wcscmp(name, L"null") == 0 ? ctx.NewPointer(nullptr, nullptr) : nullptr;
    case L't':
      return std::wcscmp(name, L"true") == 0 ? ctx.NewBoolean(true) : nullptr;
    case L'f':
      return std::wcscmp(name, L"false") == 0 ? ctx.NewBoolean(false) : nullptr;
    case L'u':
      return std::wcscmp(name, L"undefined") == 0 ? ctx.NewReference(nullptr) : nullptr;
    default:
      return nullptr;
  }
}

// The cached class of a primitive type word.
int32_t PrimitiveSlot(uint32_t word) {
  static const int32_t kSlots[] = {kCachedBoolean, kCachedByte, kCachedShort, kCachedChar,
                                   kCachedInt,     kCachedLong, kCachedFloat, kCachedDouble};
  return kSlots[word - kWordFirstPrimitive];
}

// Whether the binary operator only reads its operands (arithmetic and comparisons, codes 0 to
// 19 but the prefix and postfix ones): a String's text given to it stays as it was.
bool OnlyReadsOperands(const CMCode *node) {
  if (node == nullptr || node->GetKind() != CMCode::kindOperator) return false;
  const uint32_t code = static_cast<const CMCodeOperator *>(node)->GetCode();
  return code <= 19 && (kOperatorProperties[code].flags & kOperatorBinary) != 0 &&
         (kOperatorProperties[code].flags & kOperatorPostfix) == 0;
}

// A String literal's own value, for an operator that only reads it: no copy is made. Such a
// value is never handed on as the expression's result, so no variable or holder ever names
// it, and nothing can change it.
CMObject *TextLiteralOf(CMCode *node) {
  if (node == nullptr || node->GetKind() != CMCode::kindLiteral) return nullptr;
  CMObject *value = static_cast<CMCodeLiteral *>(node)->GetValue();
  return value != nullptr && value->GetKind() == kKindString ? value : nullptr;
}

// Counts one level of nesting for the life of the scope.
struct DepthGuard {
  explicit DepthGuard(uint32_t &depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  uint32_t &depth_;
};

}  // namespace

CMObject *CMContext::EvaluateSuper(CMCodeStream &stream) {
  CMClass *base = currentClass_ != nullptr ? currentClass_->GetBaseClass() : nullptr;
  if (currentThis_ == nullptr) {
    ThrowException(L"this は存在しません", nullptr);
    return nullptr;
  }
  if (base == nullptr) {
    ThrowException(L"super は存在しません", nullptr);
    return nullptr;
  }
  CMCode *next = stream.Peek(0);
  if (next != nullptr && next->GetKind() == CMCode::kindOperator &&
      static_cast<CMCodeOperator *>(next)->GetCode() == kOperatorMember) {
    stream.Next();
    CMCode *member = stream.Peek(0);
    if (member == nullptr || member->GetKind() != CMCode::kindSymbol) {
      ThrowException(L"super メンバが指定されていません", nullptr);
      return nullptr;
    }
    stream.Next();
    const SSystem::SString &name = static_cast<CMCodeSymbol *>(member)->GetName();
    const wchar_t *wide = static_cast<CMCodeSymbol *>(member)->GetWideName();
    if (CMObject *found = base->GetMember(this, wide)) {
      SetBoundObject(base);
      return found;
    }
    if (CMFunctionObject *method = base->FindMethodFunction(wide)) {
      SetBoundObject(currentThis_);
      return method;
    }
    ThrowException(Text(L"", name, L" メンバが見つかりません").GetWideCharArray(), nullptr);
    return nullptr;
  }
  if (next != nullptr && next->GetKind() == CMCode::kindParenthesis &&
      static_cast<CMParenthesis *>(next)->GetBracketKind() == CMParenthesis::kRound) {
    CMFunctionObject *constructor = base->GetConstructor();
    if (constructor == nullptr) {
      ThrowException(L"super クラスにコンストラクタは存在しません", nullptr);
      return nullptr;
    }
    stream.Next();
    CMObject *arguments = NewArray(kNoLimit, nullptr);
    CMCodeStream inner(static_cast<CMParenthesis *>(next));
    EvaluateArguments(arguments, inner);
    CMObject *result = nullptr;
    if (pendingException_ == nullptr) result = InvokeFunction(constructor, currentThis_, arguments, 0, nullptr);
    ReleaseObject(arguments);
    return result;
  }
  ThrowException(L"数式中に不正な予約語が含まれています", nullptr);
  return nullptr;
}

CMObject *CMContext::Execute(CMCodeStream &stream, CMObject *thisObject) {
  PushMachineRecord(thisObject, false);
  CMObject *value = EvaluateExpression(stream, 0);
  PopScope();
  return value;
}

CMObject *CMContext::EvaluateExpression(CMCodeStream &stream, int32_t level) {
  SetBoundObject(nullptr);
  DepthGuard guard(evaluationDepth_);
  if (evaluationDepth_ > SSystem::MaxScriptCallDepth() || evaluationDepth_ > kMaxEvaluationDepth) {
    ThrowException(L"式の入れ子が深すぎます", nullptr);
    return nullptr;
  }
  CMCode *node = stream.HasNode() ? stream.Next() : nullptr;
  if (node == nullptr) {
    ThrowException(L"数式の解釈中に文末に到達しました", nullptr);
    return nullptr;
  }
  currentGroup_ = stream.GetOwner();
  currentIndex_ = node->GetPosition();
  CMObject *value = nullptr;

  // Primary.
  switch (node->GetKind()) {
    case CMCode::kindLiteral: {
      CMObject *literal = static_cast<CMCodeLiteral *>(node)->GetValue();
      // Before an operator that only reads it ("a" + x, "a" == x), a text is taken as it stands.
      if (TextLiteralOf(node) != nullptr && OnlyReadsOperands(stream.Peek(0))) {
        literal->AddRef();
        value = literal;
      } else {
        value = literal->Clone(this);
      }
      break;
    }
    case CMCode::kindControl: {
      const uint32_t word = static_cast<CMCodeControl *>(node)->GetCode();
      if (word == kWordFunction) {
        value = EvaluateFunctionLiteral(stream);
      } else if (word == kWordSuper) {
        value = EvaluateSuper(stream);
      } else if (word == kWordThis) {
        if (currentThis_ == nullptr) {
          ThrowException(L"this は存在しません", nullptr);
        } else {
          currentThis_->AddRef();
          value = currentThis_;
        }
      } else if (word >= kWordFirstPrimitive && word <= kWordLastPrimitive) {
        CMClass *cls = cached_[PrimitiveSlot(word)];
        if (cls == nullptr) {
          ThrowException(Text(kReservedWords[word], SSystem::SString(), L" は定義されていない基本型です")
                             .GetWideCharArray(),
                         nullptr);
        } else {
          cls->AddRef();
          value = cls;
        }
      } else {
        ThrowException(L"数式中に不正な予約語が含まれています", nullptr);
      }
      break;
    }
    case CMCode::kindOperator: {
      const uint32_t code = static_cast<CMCodeOperator *>(node)->GetCode();
      const CMOperatorProperties &row = kOperatorProperties[code];
      if ((row.flags & kOperatorPrefix) == 0) {
        ThrowException(Text(L"", SSystem::SString(kOperatorTexts[code]), L" 演算子には左辺が必要です")
                           .GetWideCharArray(),
                       nullptr);
        return nullptr;
      }
      if (code == kOperatorNew) {
        value = EvaluateNew(stream);
        break;
      }
      CMObject *operand = EvaluateExpression(stream, 15);
      if (pendingException_ != nullptr) return operand;
      value = ApplyUnaryOperator(operand, static_cast<int32_t>(code));
      break;
    }
    case CMCode::kindParenthesis: {
      auto *group = static_cast<CMParenthesis *>(node);
      if (group->GetBracketKind() == CMParenthesis::kCurly) {
        value = EvaluateHashLiteral(group);
        break;
      }
      if (group->GetBracketKind() == CMParenthesis::kSquare) {
        value = EvaluateArrayLiteral(group);
        break;
      }
      CMCodeStream inner(group);
      value = EvaluateExpression(inner, 0);
      if (pendingException_ != nullptr || value == nullptr || value->GetKind() != kKindClass) break;
      // A class in parentheses casts what follows.
      auto *cls = static_cast<CMClass *>(value);
      CMObject *operand = EvaluateExpression(stream, 15);
      if (pendingException_ != nullptr) {
        ReleaseObject(operand);
        ReleaseObject(cls);
        return nullptr;
      }
      value = operand != nullptr ? cls->CastObject(this, operand, true) : nullptr;
      if (value == nullptr) {
        SSystem::SString from(operand != nullptr ? operand->GetScriptClassName() : L"null");
        SSystem::SString message = Text(L"", from, L" から ");
        message += SSystem::SString(cls->GetWideName());
        message += L" へキャストできません";
        ThrowException(message.GetWideCharArray(), nullptr);
      }
      ReleaseObject(operand);
      ReleaseObject(cls);
      break;
    }
    case CMCode::kindSymbol: {
      const SSystem::SString &name = static_cast<CMCodeSymbol *>(node)->GetName();
      const wchar_t *wide = static_cast<CMCodeSymbol *>(node)->GetWideName();
      // The literals are no scope's to answer: a "this" that takes any name (a map) must not
      // turn true into one of its entries.
      if (wide != nullptr && (value = LiteralOfName(*this, wide)) != nullptr) break;
      value = FindSymbol(wide);
      if (value != nullptr || pendingException_ != nullptr) break;
      if (CMClass *cls = FindClassOfSymbol(static_cast<CMCodeSymbol *>(node), true)) {
        cls = ApplyTypeArguments(stream, cls);
        cls->AddRef();
        value = cls;
      } else {
        ThrowException(Text(L"未定義シンボル '", name, L"'").GetWideCharArray(), nullptr);
      }
      break;
    }
    default:
      ThrowException(L"内部エラー：未定義コードを解釈できません", nullptr);
      break;
  }
  if (pendingException_ != nullptr) return value;
  return ApplyOperators(stream, level, value);
}

bool CMContext::ContinueExpression(CMCodeStream &stream, int32_t level, CMObject *&value) {
  if (evaluationDepth_ + 1 > SSystem::MaxScriptCallDepth() || evaluationDepth_ + 1 > kMaxEvaluationDepth) {
    return false;
  }
  DepthGuard guard(evaluationDepth_);
  currentGroup_ = stream.GetOwner();
  value = ApplyOperators(stream, level, value);
  return true;
}

namespace {

// Whether the expression read at the level ends at the node: what follows binds no tighter.
bool EndsAt(CMCode *node, int32_t level) {
  if (node == nullptr) return true;
  if (node->GetKind() != CMCode::kindOperator) return false;
  const CMOperatorProperties &row = kOperatorProperties[static_cast<CMCodeOperator *>(node)->GetCode()];
  return (row.flags & kOperatorPostfix) != 0 ? row.postfix <= level
                                             : (row.flags & kOperatorBinary) != 0 && row.binary <= level;
}

}  // namespace

CMObject *CMContext::AssignAppending(CMCodeStream &stream, int32_t level, CMObject *variable) {
  if (variable->GetKind() != kKindPointer || stream.AtLineMarker()) return nullptr;
  CMCode *name = stream.Peek(0);
  CMCode *plus = stream.Peek(1);
  if (name == nullptr || name->GetKind() != CMCode::kindSymbol || plus == nullptr ||
      plus->GetKind() != CMCode::kindOperator || static_cast<CMCodeOperator *>(plus)->GetCode() != kOperatorPlus) {
    return nullptr;
  }
  // The left side was that name alone (the "=" was just read): it means the same variable.
  // Before it may come a statement's start, never a member step, a prefix or another operand.
  CMCode *left = stream.Peek(-2);
  CMCode *before = stream.Peek(-3);
  if (left == nullptr || left->GetKind() != CMCode::kindSymbol ||
      std::wcscmp(static_cast<CMCodeSymbol *>(left)->GetWideName(), static_cast<CMCodeSymbol *>(name)->GetWideName()) != 0) {
    return nullptr;
  }
  if (before != nullptr) {
    const uint32_t kind = before->GetKind();
    if (kind == CMCode::kindSymbol || kind == CMCode::kindLiteral) return nullptr;
    if (kind == CMCode::kindOperator &&
        (kOperatorProperties[static_cast<CMCodeOperator *>(before)->GetCode()].flags &
         (kOperatorPrefix | kOperatorSpecial)) != 0) {
      return nullptr;
    }
  }
  // Another script thread may share the variable: its value is looked at held.
  if (CMReference::KindLedTo(variable) != kKindString) return nullptr;
  stream.Next();
  stream.Next();
  currentIndex_ = plus->GetPosition();
  const int32_t right = kOperatorProperties[kOperatorPlus].binary;
  CMObject *operand = EvaluateExpression(stream, right);
  if (pendingException_ != nullptr) {
    ReleaseObject(operand);
    return variable;
  }
  if (EndsAt(stream.Peek(0), level)) {
    // The whole right side is the variable plus one operand: "+=" does the same, in place
    // when the variable holds its String alone.
    CMObject *result = variable->AddAssign(this, operand);
    ReleaseObject(operand);
    ReleaseObject(variable);
    return result != nullptr ? result : NewPointer(nullptr, nullptr);
  }
  // More follows ("s = s + a + s"): the sum is made the general way, and then assigned.
  variable->AddRef();
  CMObject *sum = ApplyOperators(stream, level, ApplyBinaryOperator(variable, operand, kOperatorPlus));
  if (pendingException_ != nullptr) {
    ReleaseObject(sum);
    return variable;
  }
  return ApplyBinaryOperator(variable, sum, kOperatorAssign);
}

CMObject *CMContext::ApplyToPlainOperand(CMCodeStream &stream, int32_t level, CMObject *left, int32_t code) {
  // Arithmetic and comparisons only (codes 0 to 19); assignments and the rest take their way.
  if (code < 0 || code > 19 || (left->GetKind() != kKindInteger && left->GetKind() != kKindNumber) ||
      (options_ & kOptionNumberOnly) != 0 || stream.AtLineMarker()) {
    return nullptr;
  }
  CMCode *node = stream.Peek(0);
  if (node == nullptr || (node->GetKind() != CMCode::kindSymbol && node->GetKind() != CMCode::kindLiteral)) {
    return nullptr;
  }
  // It must be the whole operand: what follows binds no tighter than the level.
  if (CMCode *after = stream.Peek(1)) {
    if (after->GetKind() != CMCode::kindOperator) return nullptr;
    const CMOperatorProperties &row = kOperatorProperties[static_cast<CMCodeOperator *>(after)->GetCode()];
    const bool ends = (row.flags & kOperatorPostfix) != 0 ? row.postfix <= level
                                                          : (row.flags & kOperatorBinary) != 0 && row.binary <= level;
    if (!ends) return nullptr;
  }
  if (evaluationDepth_ + 1 > SSystem::MaxScriptCallDepth() || evaluationDepth_ + 1 > kMaxEvaluationDepth) {
    return nullptr;
  }
  // The operand read where it is: a variable's value in its scope's table, or a literal's own
  // value (the general way works on a copy of it, of the same number).
  CMObject *operand = node->GetKind() == CMCode::kindSymbol
                          ? PeekMemoizedSymbol(static_cast<CMCodeSymbol *>(node)->GetWideName())
                          : static_cast<CMCodeLiteral *>(node)->GetValue();
  if (operand == nullptr || (operand->GetKind() != kKindInteger && operand->GetKind() != kKindNumber)) return nullptr;
  CMObject *result = ApplyPlainArithmetic(left, operand, code);
  if (result == nullptr) return nullptr;
  stream.Next();
  currentGroup_ = stream.GetOwner();
  currentIndex_ = node->GetPosition();
  ReleaseObject(left);
  return result;
}

CMObject *CMContext::ApplyToTextLiteral(CMCodeStream &stream, int32_t level, CMObject *left, CMCode *op) {
  // "+=" on a text or a number keeps the sum, never the operand.
  const bool appends = op->GetKind() == CMCode::kindOperator &&
                       static_cast<CMCodeOperator *>(op)->GetCode() == kOperatorAddAssign;
  if ((!appends && !OnlyReadsOperands(op)) || stream.AtLineMarker()) return nullptr;
  CMCode *node = stream.Peek(0);
  CMObject *text = TextLiteralOf(node);
  if (text == nullptr || !EndsAt(stream.Peek(1), level)) return nullptr;
  // Only a text, a number or an integer reads its operand: another value's operator (a class's
  // own, an array's) may keep it. Another script thread may retarget the variable: its value
  // is looked at held.
  const int32_t kind = CMReference::KindLedTo(left);
  if (kind != kKindString && kind != kKindInteger && kind != kKindNumber) return nullptr;
  if (evaluationDepth_ + 1 > SSystem::MaxScriptCallDepth() || evaluationDepth_ + 1 > kMaxEvaluationDepth) {
    return nullptr;
  }
  stream.Next();
  currentGroup_ = stream.GetOwner();
  currentIndex_ = node->GetPosition();
  text->AddRef();
  CMObject *result = ApplyBinaryOperator(left, text, static_cast<int32_t>(static_cast<CMCodeOperator *>(op)->GetCode()));
  // Both operands are gone either way: a failed operator answers the empty value it would.
  return result != nullptr ? result : NewPointer(nullptr, nullptr);
}

CMObject *CMContext::ApplyOperators(CMCodeStream &stream, int32_t level, CMObject *value) {
  for (;;) {
    CMCode *next = stream.Peek(0);
    if (next == nullptr) return value;
    const uint32_t kind = next->GetKind();
    if (kind == CMCode::kindControl || kind == CMCode::kindLiteral || kind == CMCode::kindSymbol) {
      ThrowException(L"数式の書式エラー：項間に演算子がありません", nullptr);
      return value;
    }
    if (kind == CMCode::kindOperator) {
      const uint32_t code = static_cast<CMCodeOperator *>(next)->GetCode();
      const CMOperatorProperties &row = kOperatorProperties[code];
      if ((row.flags & kOperatorPostfix) != 0) {
        if (row.postfix <= level) return value;
        stream.Next();
        if (value == nullptr) value = NewPointer(nullptr, nullptr);
        CMObject *before = value->CloneDeep(this);
        ReleaseObject(ApplyUnaryOperator(value, static_cast<int32_t>(code)));
        value = before;
      } else if ((row.flags & kOperatorBinary) == 0) {
        ThrowException(L"数式の書式エラー：二項演算子の用法が不正です", nullptr);
        return value;
      } else if (row.binary <= level) {
        return value;
      } else {
        stream.Next();
        if (value == nullptr) value = NewPointer(nullptr, nullptr);
        currentIndex_ = next->GetPosition();
        if ((row.flags & kOperatorSpecial) == 0) {
          SetBoundObject(nullptr);
          const int32_t right = row.binary - ((row.flags & kOperatorRightAssociative) != 0 ? 1 : 0);
          CMObject *result = code == kOperatorAssign ? AssignAppending(stream, right, value) : nullptr;
          if (result == nullptr) result = ApplyToPlainOperand(stream, right, value, static_cast<int32_t>(code));
          if (result == nullptr) result = ApplyToTextLiteral(stream, right, value, next);
          if (result != nullptr) {
            value = result;
          } else {
            CMObject *operand = EvaluateExpression(stream, right);
            if (pendingException_ != nullptr) {
              ReleaseObject(operand);
              return value;
            }
            value = ApplyBinaryOperator(value, operand, static_cast<int32_t>(code));
          }
        } else if (code == kOperatorMember || code == kOperatorClassMember) {
          stream.SkipLineMarkers();
          CMCode *member = stream.Next();
          if (member == nullptr || member->GetKind() != CMCode::kindSymbol) {
            ThrowException(L"数式の書式エラー：メンバが指定されていません", nullptr);
            return value;
          }
          const SSystem::SString &name = static_cast<CMCodeSymbol *>(member)->GetName();
          const wchar_t *wide = static_cast<CMCodeSymbol *>(member)->GetWideName();
          CMClass *cls;
          if (code == kOperatorClassMember) {
            CMObject *target = value->Dereference();
            cls = target != nullptr && target->GetKind() == kKindClass ? static_cast<CMClass *>(target) : nullptr;
            SetBoundObject(cls);
          } else {
            SetBoundObject(value);
            cls = value->GetClass();
          }
          CMObject *found = cls != nullptr ? cls->FindMethodFunction(wide) : nullptr;
          if (found == nullptr) found = value->GetMember(this, wide);
          if (found == nullptr && pendingException_ == nullptr && NextIsPlainAssignment(stream)) {
            found = value->GetMemberToStore(this, wide);
          }
          if (found != nullptr && (found->GetDeclarationFlags() & 3) != 0) {
            CheckMemberAccess(value->Dereference(), found->GetDeclarationFlags(), wide);
          }
          if (found == nullptr) RaiseMemberMiss(*this, value, name, NextIsPlainAssignment(stream));
          // The left value lives on as the bound object.
          ReleaseObject(value);
          value = found;
        } else if (code == kOperatorQuestion) {
          const bool truth = value->GetBoolean();
          ReleaseObject(value);
          value = nullptr;
          if (truth) {
            value = EvaluateExpression(stream, 2);
            if (pendingException_ != nullptr) return value;
            if (stream.ExpectOperator(static_cast<int32_t>(kOperatorColon)) == nullptr) {
              ThrowException(L"数式の書式エラー：? に対応する : が見つかりません", nullptr);
              return value;
            }
            stream.SkipExpression(4);
          } else {
            stream.SkipExpression(2);
            if (stream.ExpectOperator(static_cast<int32_t>(kOperatorColon)) == nullptr) {
              ThrowException(L"数式の書式エラー：? に対応する : が見つかりません", nullptr);
              return nullptr;
            }
            value = EvaluateExpression(stream, 4);
          }
        } else if (code == 22 || code == 23) {
          const bool left = value->GetBoolean();
          ReleaseObject(value);
          value = nullptr;
          const bool decided = code == 22 ? !left : left;
          const int32_t right = code == 22 ? 6 : 5;
          if (decided) {
            stream.SkipExpression(right);
            value = NewBoolean(left);
          } else {
            CMObject *operand = EvaluateExpression(stream, right);
            if (pendingException_ != nullptr) return operand;
            value = NewBoolean(operand != nullptr && operand->GetBoolean());
            ReleaseObject(operand);
          }
        } else {
          ThrowException(Text(L"内部エラー：", SSystem::SString(kOperatorTexts[code]), L" は未定義の特殊演算子です")
                             .GetWideCharArray(),
                         nullptr);
          return value;
        }
      }
    } else {
      auto *group = static_cast<CMParenthesis *>(next);
      const int32_t bracket = group->GetBracketKind();
      if (bracket == CMParenthesis::kCurly) {
        ThrowException(L"数式の書式エラー：{} 括弧が不正です", nullptr);
        return value;
      }
      if (bracket == CMParenthesis::kSquare) {
        if (value == nullptr) {
          ThrowException(L"null の要素を参照しようとしています", nullptr);
          return nullptr;
        }
        stream.Next();
        if (value->GetKind() == kKindClass && group->GetChildCount() == 0) {
          CMClass *arrayClass = machine_->GetArrayClass(static_cast<CMClass *>(value), 1);
          ReleaseObject(value);
          value = arrayClass;
          CMObject::AddRef(value);
        } else {
          CMCodeStream inner(group);
          CMObject *index = EvaluateExpression(inner, 0);
          if (pendingException_ != nullptr) {
            ReleaseObject(index);
            return value;
          }
          CMObject *element = nullptr;
          int64_t at = 0;
          SSystem::SString key;
          if (index == nullptr) {
            ThrowException(L"要素の参照で指標が null です", nullptr);
          } else if (index->IsInteger() && index->GetInteger(at)) {
            const uint64_t unsignedAt = static_cast<uint64_t>(at);
            if (unsignedAt > 0x7FFFFFFF || unsignedAt > value->GetLength()) {
              ThrowException(L"指標が範囲を超えています", nullptr);
            } else if (NextIsPlainAssignment(stream) && IsStructureArray(value)) {
              // Its element is a view made for the read, which "=" would only re-point: the
              // store by index goes to the array, which refuses it.
              ReleaseObject(value->SetElement(this, static_cast<int32_t>(unsignedAt), nullptr));
            } else {
              element = value->GetElement(this, static_cast<int32_t>(unsignedAt));
            }
          } else if (!index->ToText(key)) {
            ThrowException(L"要素の参照で指標型が不正です", nullptr);
          } else {
            element = value->GetMember(this, key.GetWideCharArray());
            if (element == nullptr && pendingException_ == nullptr && NextIsPlainAssignment(stream)) {
              element = value->GetMemberToStore(this, key.GetWideCharArray());
              // A read of a missing member is null, but a store with nothing to take it would go
              // into a placeholder and be lost: it fails as the same store through "." does.
              if (element == nullptr && pendingException_ == nullptr) RaiseMemberMiss(*this, value, key, true);
            }
            // A member named by text is the same member "." reaches: its protection holds here too.
            if (element != nullptr && (element->GetDeclarationFlags() & 3) != 0) {
              CheckMemberAccess(value->Dereference(), element->GetDeclarationFlags(), key.GetWideCharArray());
            }
          }
          ReleaseObject(index);
          ReleaseObject(value);
          value = element;
          if (pendingException_ != nullptr) return value;
        }
      } else {
        // A call.
        CMObject *target = value != nullptr ? value->Dereference() : nullptr;
        if (target == nullptr) {
          ThrowException(L"null を関数として呼び出そうとしています", nullptr);
          return value;
        }
        stream.Next();
        if (target->GetKind() == kKindClass) {
          CMObject *arguments = NewArray(kNoLimit, nullptr);
          CMCodeStream list(group);
          EvaluateArguments(arguments, list);
          SetBoundObject(nullptr);
          CMObject *made = pendingException_ == nullptr ? static_cast<CMClass *>(target)->NewInstance(this, arguments) : nullptr;
          ReleaseObject(arguments);
          ReleaseObject(value);
          value = made;
        } else if (target->GetKind() == kKindFunction) {
          CMObject *self = boundObject_;
          boundObject_ = nullptr;
          CMCodeStream list(group);
          CMObject *result = CallWithArgumentList(static_cast<CMFunctionObject *>(target), self, list);
          ReleaseObject(self);
          ReleaseObject(value);
          value = result;
        } else {
          ThrowException(L"関数ではないオブジェクトの関数の呼び出しです", nullptr);
          return value;
        }
      }
    }
    if (value == nullptr) value = NewPointer(nullptr, nullptr);
    if (pendingException_ != nullptr) return value;
  }
}

}  // namespace Calmeth
