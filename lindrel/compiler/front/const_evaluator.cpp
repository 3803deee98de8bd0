// The constant-expression evaluator: reads an expression from the source and carries out
// every operator on value objects, by precedence climbing. No code is generated.
#include <algorithm>
#include <string>

#include "lindrel/compiler/expressions/conversions/naked_integer_width.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/compiler_token.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "system/memory/script_limits.h"

namespace {

constexpr char kEndOfLine[] = "定数式の解析中に行末に到達しました。";
constexpr char kNoCloseParen[] = "'(' に対応する ')' が見つかりません。";
constexpr char kNoCloseParenConstruct[] = "'(' に対応する ')' が見つかりませんでした。";
constexpr char kNoCloseBrace[] = "'{' に対応する '}' が見つかりません。";
constexpr char kNoOperator[] = "演算子が指定されていません。";
constexpr char kBadOperator[] = "定数式で使用できない不正な演算子です。";
constexpr char kBadUnary[] = "定数式で使用できない単項演算子です。";
constexpr char kBadPostfix[] = "定数式で不正な後置単項演算子です。";
constexpr char kBadConstruct[] = "定数式で使用できない型のオブジェクトを構築しようとしています。";
constexpr char kUnknownSymbolHead[] = "定数式の中で使用できないシンボル '";
constexpr char kUnknownSymbolTail[] = "' があります。";
constexpr char kNoMemberValue[] = "メンバ関数が値を返しませんでした。";
constexpr char kMemberArgumentsOpen[] = "メンバ関数の引数が ')' で閉じられていません。";
constexpr char kUndefinedMember[] = "未定義メンバの指定です。";
constexpr char kBadIndexKind[] = "整数でも文字列でもないオブジェクトが指標に指定されています。";
constexpr char kIndexOutOfRange[] = "配列の指標が範囲を超えています。";
constexpr char kCompileNoArgument[] = "@compile マクロ関数に引数がありません。";
constexpr char kArgumentNotClosed[] = " マクロ関数の引数が ')' 括弧で閉じられていません。";
constexpr char kArgumentNotString[] = " マクロ関数の引数が文字列型でありません。";
constexpr char kCastNoOpen[] = " に '<' 記号が見つかりません。";
constexpr char kCastNoClose[] = " に閉じ '>' 記号が見つかりません。";
constexpr char kCastNoParen[] = " に '(' 記号が見つかりません。";
constexpr char kCastVoidValue[] = "void なデータをキャストしようとしています";
constexpr char kCastToVoid[] = "void な型へキャストしようとしています";
constexpr char kCastToBadType[] = "定数式で使用できない型へ型変換しようとしています。";
constexpr char kNoMacroValue[] = "マクロ関数に返り値がありません。";
constexpr char kTooLarge[] = "定数式の値が大きすぎます。";

constexpr std::int32_t kUnaryPrecedence = 14;

bool IsReference(BVSObject* o) { return o != nullptr && o->GetKind() == BVSKind::kReference; }

BVSInteger* AsInteger(BVSObject* o) {
  return o != nullptr && o->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger*>(o) : nullptr;
}

// An integer of a type narrower than Integer: what a cast (or a typed symbol) gives here; the
// evaluator's literals are whole Integers.
bool IsNarrowInteger(BVSObject* o) {
  const BVSInteger* integer = AsInteger(o);
  return integer != nullptr && integer->GetMask() != BVSInteger::kFull;
}

BVSInteger* NewInteger(std::int64_t value, std::int64_t mask) {
  auto* integer = new BVSInteger;
  integer->Set(value, mask);
  return integer;
}

// The precedence of an infix operator; 0 for none that the evaluator knows.
std::int32_t Precedence(const BVSOperatorToken& t) {
  switch (t.Class) {
    case BVSOperatorToken::kCall: return 16;
    case BVSOperatorToken::kMember:
    case BVSOperatorToken::kArrow:
    case BVSOperatorToken::kMemberPointer:
    case BVSOperatorToken::kArrowPointer:
    case BVSOperatorToken::kElement: return 15;
    case BVSOperatorToken::kUnary:
    case BVSOperatorToken::kKeyword:
    case BVSOperatorToken::kNew: return 14;
    case BVSOperatorToken::kBinary:
      switch (t.Arithmetic) {
        case 2: case 3: case 4: return 13;
        case 0: case 1: return 12;
        case 5: return 10;
        case 6: return 9;
        case 7: return 8;
        case 10: case 11: return 7;
        case 8: return 5;
        case 9: return 4;
        default: return 0;
      }
    case BVSOperatorToken::kComparison: return 6;
    case BVSOperatorToken::kConditional: return 3;
    case BVSOperatorToken::kAssignment:
    case BVSOperatorToken::kSpecial: return 2;
    case BVSOperatorToken::kComma: return 1;
    default: return 0;
  }
}

}  // namespace

struct BVSCompiler::Evaluator {
  BVSCompiler& c;
  BVSSourceStream& s;
  const wchar_t* terminators;
  bool valueOnly;
  bool refusalTextUnread = false;  // the caller reads only that a symbol was refused

  void Release(BVSObject* o) {
    Forget(o);
    c.Services()->ReleaseTemporary(o);
  }

  // Object code: an operator's value on a narrow integer is a temporary of its type when the
  // program runs, and the operator after it computes in that type; a cast's value is held as a
  // variable is, and a binary operator on it computes in a whole Integer.
  void MarkTemporary(BVSObject* o) {
    if (!c.NakedMode && IsNarrowInteger(o) && !IsTemporary(o)) c.evaluatedTemporaries_.push_back(o);
  }
  bool IsTemporary(const BVSObject* o) const {
    const auto& list = c.evaluatedTemporaries_;
    return std::find(list.begin(), list.end(), o) != list.end();
  }
  void Forget(const BVSObject* o) {
    auto& list = c.evaluatedTemporaries_;
    list.erase(std::remove(list.begin(), list.end(), o), list.end());
  }

  const char* Sub(BVSObject** out, std::int32_t minimum, const wchar_t* terms, bool only) {
    return c.EvaluateConstExpression(out, s, minimum, terms, only);
  }

  // Replaces a reference by a copy of its target.
  const char* Dereference(BVSObject** value) {
    if (!IsReference(*value)) return nullptr;
    BVSObject* target = FollowReferences(*value);
    BVSObject* copy = target != nullptr ? target->Duplicate() : nullptr;
    Release(*value);
    *value = copy;
    return nullptr;
  }

  // An operation may leave its result beside the operand: it becomes the operand.
  void TakePending(BVSObject** value) {
    if (BVSObject* pending = (*value)->TakeResult()) {
      Release(*value);
      *value = pending;
    }
  }

  const char* Operand(BVSObject** out) {
    if (s.PassSpace()) return kEndOfLine;
    bool isReal = false;
    const std::int32_t radix = c.ProbeNumberLiteral(s, &isReal);
    if (radix >= 0) {
      if (isReal) {
        double value = 0;
        if (const char* m = c.ReadRealLiteral(&value, s, radix)) return m;
        *out = new BVSReal(value);
      } else {
        std::int64_t value = 0;
        if (const char* m = c.ReadIntegerLiteral(&value, s, radix)) return m;
        *out = NewInteger(value, BVSInteger::kFull);
      }
      return nullptr;
    }
    const std::uint32_t at = s.GetPosition();
    wchar_t ch = s.PeekChar();
    if ((ch == L'L' || ch == L'l') && at + 1 < s.GetLength() &&
        (s.GetText()[at + 1] == L'"' || s.GetText()[at + 1] == L'\'')) {
      s.SetPosition(at + 1);
      ch = s.PeekChar();
    }
    if (ch == L'"' || ch == L'\'') return StringLiteral(out, ch);
    if (ch == L'(') {
      s.SetPosition(s.GetPosition() + 1);
      if ((c.Options & BVSCompiler::kCStyleCast) != 0) {
        // "( type ) operand": the operand converted as static_cast converts it.
        const std::uint32_t inside = s.GetPosition();
        BVSTypeInfo type;
        if (c.ParseTypeDescription(type, s) == nullptr && s.HasNextChar(L")") != 0) {
          BVSObject* value = nullptr;
          if (const char* m = Sub(&value, kUnaryPrecedence, terminators, true)) return m;
          return ConvertTo(out, type, value);
        }
        s.SetPosition(inside);
      }
      BVSObject* inner = nullptr;
      if (const char* m = Sub(&inner, 0, L")", valueOnly)) return m;
      if (s.HasNextChar(L")") == 0) {
        Release(inner);
        return kNoCloseParen;
      }
      *out = inner;
      return nullptr;
    }
    if (ch == L'{') return ArrayLiteral(out);
    return Name(out);
  }

  const char* StringLiteral(BVSObject** out, wchar_t quote) {
    EWideString text;
    if (const char* m = c.ReadStringLiteral(text, s, quote)) return m;
    if (quote == L'\'' && (c.Options & kCharacterCodeBySingleQuote) != 0) {
      std::uint64_t packed = 0;
      for (std::uint32_t i = 0; i < text.GetLength() && i < 4; ++i) {
        packed = packed << 16 | (static_cast<std::uint32_t>(text.GetText()[i]) & 0xFFFF);
      }
      *out = NewInteger(static_cast<std::int64_t>(packed), BVSInteger::kUInt16);
      return nullptr;
    }
    *out = new BVSString(text.GetText());
    return nullptr;
  }

  const char* ArrayLiteral(BVSObject** out) {
    s.SetPosition(s.GetPosition() + 1);
    auto* array = new BVSArray;
    const auto fail = [&](const char* m) {
      Release(array);
      return m;
    };
    if (s.HasNextChar(L"}") != 0) {
      *out = array;
      return nullptr;
    }
    std::uint64_t weight = 1;
    for (;;) {
      BVSObject* element = nullptr;
      if (const char* m = Sub(&element, 0, L",}", true)) return fail(m);
      weight += ConstantWeight(element);
      if (array->GetCount() >= kMaxConstantElements || weight > kMaxConstantWeight) {
        Release(element);
        return fail(kTooLarge);
      }
      if (array->Elements().Add(element) < 0) {
        Release(element);
        return fail(kTooLarge);
      }
      const wchar_t next = s.HasNextChar(L",}");
      if (next == L'}') break;
      if (next != L',') return fail(kNoCloseBrace);
      if (s.HasNextChar(L"}") != 0) break;  // a trailing comma
    }
    array->LinkChildren();
    array->UpdateCommonElementType();
    *out = array;
    return nullptr;
  }

  // A name with its "::" parts.
  EWideString ReadName() {
    EWideString name = s.GetToken();
    for (;;) {
      const std::uint32_t before = s.GetPosition();
      if (BVSCompilerToken(s) != L"::") {
        s.SetPosition(before);
        return name;
      }
      name += L"::";
      name += s.GetToken();
    }
  }

  // "(" string ")" after @, @Compile and @IsDefined; the string's text.
  const char* StringArgument(const EWideString& name, EWideString& text) {
    if (s.HasNextChar(L"(") == 0) return kCompileNoArgument;
    BVSObject* argument = nullptr;
    if (const char* m = Sub(&argument, 0, L")", valueOnly)) return m;
    if (s.HasNextChar(L")") == 0) {
      Release(argument);
      return c.Compose("", name.GetText(), kArgumentNotClosed);
    }
    BVSObject* value = FollowReferences(argument);
    if (value == nullptr || value->GetKind() != BVSKind::kString) {
      Release(argument);
      return c.Compose("", name.GetText(), kArgumentNotString);
    }
    text = static_cast<BVSString*>(value)->GetText();
    Release(argument);
    return nullptr;
  }

  std::int64_t DefinedKind(const wchar_t* name) {
    if (c.Macros.FindElement(name) != nullptr) return 7;
    if (BVSObject* symbol = c.FindSymbol(name)) return c.Symbols.FindValue(name) == symbol ? 2 : 1;
    if (c.TypeNames.FindTag(name) >= 0) return 3;
    if (c.FindLocalVariable(name, nullptr) >= 0) return 4;
    // The module being compiled holds its own globals and data tables until it is linked
    // into the image; a name in either counts.
    std::int32_t index = -1;
    const auto names = [&](BVSGlobal& table) { return table.ResolveElementName(&index, name) == nullptr; };
    const bool image = c.TargetImage != nullptr;
    if (names(c.ModuleCode.GetGlobalPrototypes()) || c.DeclaredNaked.FindValue(name) != nullptr ||
        (image && names(c.TargetImage->GetGlobalPrototypes()))) {
      return 5;
    }
    if (names(c.ModuleCode.GetDataTable()) || (image && names(c.TargetImage->GetDataTable()))) return 6;
    if (c.ExternNames.FindTag(name) >= 0) return 5;
    return 0;
  }

  const char* Name(BVSObject** out) {
    const std::uint32_t start = s.GetPosition();
    const EWideString name = ReadName();
    if (BVSObject* symbol = c.FindSymbol(name.GetText())) {
      *out = new BVSReference(symbol);
      return nullptr;
    }
    if (auto* macro = c.Macros.FindValue(name.GetText()); macro != nullptr && macro->FunctionMacro != 0) {
      EObjArray<EWideString> arguments;
      if (const char* m = c.ReadMacroArguments(s, arguments)) return m;
      if (const char* m = c.ExpandMacro(*macro, arguments, out)) return m;
      return *out != nullptr ? nullptr : kNoMacroValue;
    }
    const bool at = name == L"@";
    const bool compile = c.CompareReservedWord(L"@Compile", name.GetText()) == 0;
    if (at || compile || c.CompareReservedWord(L"@IsDefined", name.GetText()) == 0) {
      EWideString text;
      if (const char* m = StringArgument(name, text)) return m;
      if (at || EWideString::CompareNoCase(name.GetText(), L"@compile") == 0) {
        BVSSourceStream inner(text.GetText());
        if (inner.PassSpace()) {
          *out = NewInteger(0, BVSInteger::kFull);
          return nullptr;
        }
        return c.EvaluateConstExpression(out, inner, 0, nullptr, true);
      }
      *out = NewInteger(DefinedKind(text.GetText()), BVSInteger::kFull);
      return nullptr;
    }
    if (name == L"null") {
      *out = new BVSReference;
      return nullptr;
    }
    if (name == L"true" || name == L"false") {
      *out = NewInteger(name == L"true" ? -1 : 0, BVSInteger::kBoolean);
      return nullptr;
    }
    BVSOperatorToken token;
    if (c.ParseOperator(token, name.GetText(), 1) == nullptr) {
      s.SetPosition(start);
      s.GetToken();
      return Prefix(out, token);
    }
    if (name == L"static_cast") return StaticCast(out, name);
    const std::int32_t kind = c.TypeNames.FindTag(name.GetText());
    if (kind >= 0) return Construct(out, name);
    if (refusalTextUnread) return kUnknownSymbolHead;
    return c.Compose(kUnknownSymbolHead, name.GetText(), kUnknownSymbolTail);
  }

  // static_cast<type>(value): a copy of the type's prototype takes the value.
  const char* StaticCast(BVSObject** out, const EWideString& name) {
    if (s.HasNextChar(L"<") == 0) return c.Compose("", name.GetText(), kCastNoOpen);
    BVSTypeInfo type;
    if (const char* m = c.ParseTypeDescription(type, s)) return m;
    if (s.HasNextChar(L">") == 0) return c.Compose("", name.GetText(), kCastNoClose);
    if (s.HasNextChar(L"(") == 0) return c.Compose("", name.GetText(), kCastNoParen);
    BVSObject* value = nullptr;
    if (const char* m = Sub(&value, 0, L")", true)) return m;
    if (value == nullptr) return kCastVoidValue;
    if (s.HasNextChar(L")") == 0) {
      Release(value);
      return kNoCloseParen;
    }
    return ConvertTo(out, type, value);
  }

  // A copy of the type's prototype takes the value (released here whatever happens).
  const char* ConvertTo(BVSObject** out, const BVSTypeInfo& type, BVSObject* value) {
    if (value == nullptr) return kCastVoidValue;
    BVSObject* prototype = FollowReferences(type.TypeObject);
    if (prototype == nullptr) {
      Release(value);
      return kCastToVoid;
    }
    const std::int32_t kind = prototype->GetKind();
    if (kind != BVSKind::kArray && kind != BVSKind::kHash && kind != BVSKind::kInteger && kind != BVSKind::kReal &&
        kind != BVSKind::kString) {
      Release(value);
      return kCastToBadType;
    }
    if (BVSInteger* integer = AsInteger(prototype)) return ConvertToInteger(out, integer->GetMask(), value);
    BVSObject* result = prototype->Duplicate();
    if (result == nullptr) {
      Release(value);
      return kCastToBadType;
    }
    if (const char* m = result->Assign(c.Services(), value)) {
      Release(value);
      Release(result);
      return m;
    }
    *out = result;
    return nullptr;
  }

  // A cast to an integer type gives what the same cast gives when the program runs: a Boolean
  // is -1 for any value other than zero (as the conversion to Boolean makes it); naked code
  // cuts other values to the type's width, object code keeps what an Integer of the type holds.
  const char* ConvertToInteger(BVSObject** out, std::int64_t mask, BVSObject* value) {
    BVSInteger* whole = NewInteger(0, BVSInteger::kFull);
    if (const char* m = whole->Assign(c.Services(), value)) {
      Release(value);
      Release(whole);
      return m;
    }
    const std::int64_t v = whole->GetValue();
    if (mask == BVSInteger::kBoolean) {
      whole->Set(v != 0 ? -1 : 0, mask);
    } else if (c.NakedMode) {
      whole->Set(BVSConversions::CutToRange(v, mask), mask);
    } else {
      whole->Set(v, BVSInteger::kFull);
      BVSInteger* typed = NewInteger(0, mask);
      if (const char* m = typed->Assign(c.Services(), whole)) {
        Release(whole);
        Release(typed);
        return m;
      }
      whole = typed;
    }
    *out = whole;
    return nullptr;
  }

  // Naked code: an operator over a narrow integer gives what the same operator gives over a
  // register of its type, as the expression compiler folds it; a whole Integer counts as a
  // literal. False when the operation is not such a one.
  bool FoldNakedNarrow(BVSObject** left, BVSObject* right, std::int32_t operation, const char** failed) {
    BVSInteger* x = AsInteger(*left);
    BVSInteger* y = AsInteger(right);
    if (!c.NakedMode || x == nullptr || y == nullptr || (!IsNarrowInteger(x) && !IsNarrowInteger(y))) return false;
    if (c.NakedIntegerRange(operation, x->GetMask(), y->GetMask()) == 0) return false;
    const auto operand = [](BVSInteger* integer) {
      BVSTypeInfo o(BVSTypeInfo::kConstant, NewInteger(integer->GetValue(), integer->GetMask()));
      if (IsNarrowInteger(integer)) {
        o.Flags |= BVSExpressions::kTypedConstant;
      } else {
        o.NarrowConstantRange();
      }
      return o;
    };
    const BVSTypeInfo a = operand(x), b = operand(y);
    BVSTypeInfo folded;
    *failed = c.FoldTypedIntegerConstants(folded, a, b, operation);
    Release(right);
    if (*failed != nullptr) return true;
    auto* result = static_cast<BVSInteger*>(folded.TypeObject);
    Release(*left);
    *left = NewInteger(result->GetValue(), result->GetMask());
    return true;
  }

  const char* Construct(BVSObject** out, const EWideString& name) {
    BVSObject* object = nullptr;
    if (name == L"Array") {
      object = new BVSArray;
    } else if (name == L"Hash") {
      object = new BVSHash;
    } else if (name == L"Integer") {
      object = NewInteger(0, BVSInteger::kFull);
    } else if (name == L"Real") {
      object = new BVSReal(0.0);
    } else if (name == L"String") {
      object = new BVSString;
    } else if (name == L"File") {
      object = new BVSFile;
    } else {
      return kBadConstruct;
    }
    if (s.HasNextChar(L"(") != 0) {
      BVSObject* value = nullptr;
      if (const char* m = Sub(&value, 0, L")", true)) {
        Release(object);
        return m;
      }
      if (s.HasNextChar(L")") == 0) {
        Release(value);
        Release(object);
        return kNoCloseParenConstruct;
      }
      if (const char* m = object->Assign(c.Services(), value)) {
        Release(value);
        Release(object);
        return m;
      }
    }
    *out = object;
    return nullptr;
  }

  const char* Prefix(BVSObject** out, const BVSOperatorToken& token) {
    if (token.Class == BVSOperatorToken::kKeyword && token.Keyword == 2) {
      // sizeof( type ): the naked size of the type; otherwise the size of the operand's value.
      bool isType = false;
      std::int32_t size = 0;
      if (const char* m = c.ParseSizeofType(s, &isType, &size)) return m;
      if (isType) {
        *out = NewInteger(size, BVSInteger::kFull);
        return nullptr;
      }
    }
    const bool unaryLike = token.Class == BVSOperatorToken::kUnary || token.Class == BVSOperatorToken::kKeyword ||
                           token.Class == BVSOperatorToken::kNew;
    BVSObject* operand = nullptr;
    if (const char* m = Sub(&operand, unaryLike ? kUnaryPrecedence : 0, terminators, true)) return m;
    const auto done = [&](BVSObject* value) {
      Release(operand);
      *out = value;
      return nullptr;
    };
    if (operand == nullptr) return kBadUnary;
    if (token.Class == BVSOperatorToken::kUnary && c.NakedMode && IsNarrowInteger(operand) && token.Unary <= 3) {
      // A narrow integer in naked code: the negation and the complement are cut as a register
      // of the type is, the logical not is a Boolean.
      auto* integer = static_cast<BVSInteger*>(operand);
      const std::int64_t mask = integer->GetMask();
      integer->Set(integer->GetValue(), BVSInteger::kFull);
      if (const char* m = integer->UnaryOperation(c.Services(), static_cast<std::uint32_t>(token.Unary))) {
        Release(operand);
        return m;
      }
      const std::int64_t v = integer->GetValue();
      if (token.Unary == 3) {
        integer->Set(v, BVSInteger::kBoolean);
      } else {
        const bool cut = BVSConversions::IsNarrowStorageCode(BVSConversions::RangeStorageCode(mask));
        integer->Set(cut ? BVSConversions::CutToRange(v, mask) : v, mask);
      }
      *out = operand;
      return nullptr;
    }
    if (token.Class == BVSOperatorToken::kUnary) {
      if (const char* m = operand->UnaryOperation(c.Services(), static_cast<std::uint32_t>(token.Unary))) {
        Release(operand);
        return m;
      }
      TakePending(&operand);
      MarkTemporary(operand);
      *out = operand;
      return nullptr;
    }
    if (token.Class == BVSOperatorToken::kKeyword) {
      switch (token.Keyword) {
        case 1: {
          std::int32_t truth = 0;
          if (const char* m = operand->ToBoolean(&truth)) {
            Release(operand);
            return m;
          }
          return done(NewInteger(truth != 0 ? -1 : 0, BVSInteger::kBoolean));
        }
        case 2: {
          std::int64_t size = 0;
          if (const char* m = operand->SizeOf(&size)) {
            Release(operand);
            return m;
          }
          return done(NewInteger(size, BVSInteger::kFull));
        }
        case 3: return done(new BVSString(operand->GetValueTypeName()));
        default: break;
      }
    }
    Release(operand);
    return kBadUnary;
  }

  // One infix operator and its right side, applied to *left.
  const char* Apply(BVSObject** left, const BVSOperatorToken& token, std::int32_t precedence) {
    switch (token.Class) {
      case BVSOperatorToken::kComparison: {
        BVSObject* right = nullptr;
        if (const char* m = Sub(&right, precedence, terminators, valueOnly)) return m;
        std::int32_t truth = 0;
        BVSObject* target = FollowReferences(*left);
        if (!Spend(target, right, 0)) {
          Release(right);
          return kExpansionBudgetSpent;
        }
        const char* m = target != nullptr ? target->Compare(c.Services(), &truth,
                                                            static_cast<std::uint32_t>(token.Comparison), right)
                                          : kBadOperator;
        Release(right);
        if (m != nullptr) return m;
        Release(*left);
        *left = NewInteger(truth != 0 ? -1 : 0, BVSInteger::kBoolean);
        return nullptr;
      }
      case BVSOperatorToken::kBinary: {
        BVSObject* right = nullptr;
        if (const char* m = Sub(&right, precedence, terminators, valueOnly)) return m;
        Dereference(left);
        if (*left == nullptr) {
          Release(right);
          return kBadOperator;
        }
        if (const char* m = CheckSize(*left, token.Arithmetic, right)) {
          Release(right);
          return m;
        }
        if (!Spend(*left, right, ResultSize(*left, token.Arithmetic, right))) {
          Release(right);
          return kExpansionBudgetSpent;
        }
        const char* naked = nullptr;
        if (FoldNakedNarrow(left, right, token.Arithmetic, &naked)) return naked;
        // An integer operator's value is a whole Integer, as for a variable of the left
        // operand's type when the program runs; a temporary keeps its type.
        if (IsNarrowInteger(*left) && !IsTemporary(*left)) {
          auto* integer = static_cast<BVSInteger*>(*left);
          integer->Set(integer->GetValue(), BVSInteger::kFull);
        }
        // The operation takes the right operand over.
        Forget(right);
        if (const char* m = (*left)->BinaryOperation(c.Services(), static_cast<std::uint32_t>(token.Arithmetic), right)) {
          Release(right);
          return m;
        }
        TakePending(left);
        return nullptr;
      }
      case BVSOperatorToken::kAssignment: {
        if (valueOnly) return kBadOperator;
        BVSObject* right = nullptr;
        if (const char* m = Sub(&right, 2, terminators, false)) return m;
        BVSObject* target = IsReference(*left) ? FollowReferences(*left) : *left;
        if (target == nullptr && token.Arithmetic == -1 && IsReference(*left) &&
            static_cast<BVSReference*>(*left)->GetContainer() != nullptr) {
          // A missing element: the reference to its slot creates it.
          if (const char* m = (*left)->Assign(c.Services(), right)) {
            Release(right);
            return m;
          }
          return nullptr;
        }
        if (target == nullptr) {
          Release(right);
          return kBadOperator;
        }
        if (token.Arithmetic != -1) {
          if (const char* m = CheckSize(target, token.Arithmetic, right)) {
            Release(right);
            return m;
          }
        }
        if (!Spend(target, right, token.Arithmetic != -1 ? ResultSize(target, token.Arithmetic, right) : 0)) {
          Release(right);
          return kExpansionBudgetSpent;
        }
        const char* m = token.Arithmetic == -1
                            ? target->Assign(c.Services(), right)
                            : target->BinaryOperation(c.Services(), static_cast<std::uint32_t>(token.Arithmetic), right);
        if (m != nullptr) {
          Release(right);
          return m;
        }
        if (BVSObject* pending = target->TakeResult()) {
          // Integer arithmetic with a real: the symbol keeps its kind, the value is the result.
          Release(pending);
        }
        return nullptr;
      }
      case BVSOperatorToken::kMember: return Member(left);
      case BVSOperatorToken::kElement: return Element(left);
      case BVSOperatorToken::kUnary: {
        if (token.Unary != 4 && token.Unary != 5) return kBadPostfix;
        BVSObject* target = IsReference(*left) ? FollowReferences(*left) : *left;
        if (target == nullptr) return kBadPostfix;
        if (const char* m = target->UnaryOperation(c.Services(), token.Unary == 4 ? 6u : 7u)) return m;
        if (BVSObject* old = target->TakeResult()) {
          Release(*left);
          *left = old;
        }
        return nullptr;
      }
      default: return kBadOperator;
    }
  }

  // What one constant holds: one for itself, its text's units, and the weight of every
  // element of an array, nested arrays included. A literal or a repetition of many large
  // strings is held to kMaxConstantWeight as a whole, not only string by string.
  static std::uint64_t ConstantWeight(BVSObject* object) {
    BVSObject* o = FollowReferences(object);
    if (o == nullptr) return 1;
    if (o->GetKind() == BVSKind::kString) return 1 + static_cast<std::uint64_t>(static_cast<BVSString*>(o)->GetLength());
    if (o->GetKind() != BVSKind::kArray) return 1;
    auto* array = static_cast<BVSArray*>(o);
    std::uint64_t weight = 1;
    for (std::uint32_t i = 0; i < array->GetCount() && weight <= kMaxConstantWeight; ++i) {
      weight += ConstantWeight(array->GetElementAt(static_cast<std::int32_t>(i)));
    }
    return weight;
  }

  // An operation costs the compilation's work budget what its operands and its result hold:
  // a loop over large values spends it by their size, not by its lines. Copying and comparing
  // a unit costs a fraction of compiling one.
  static constexpr std::uint64_t kValueUnitsPerWork = 8;
  bool Spend(BVSObject* left, BVSObject* right, std::uint64_t produced) {
    return c.SpendWork((ConstantWeight(left) + ConstantWeight(right) + produced) / kValueUnitsPerWork + 1);
  }

  // The units a join or a repetition makes (CheckSize has held them to the limit); 0 for
  // other operations.
  static std::uint64_t ResultSize(BVSObject* left, std::int32_t code, BVSObject* right) {
    BVSObject* l = FollowReferences(left);
    BVSObject* r = FollowReferences(right);
    if (l == nullptr || r == nullptr || (code != 0 && code != 2)) return 0;
    if (l->GetKind() != BVSKind::kString && l->GetKind() != BVSKind::kArray) return 0;
    if (code == 0) return ConstantWeight(l) + ConstantWeight(r);
    std::int64_t count = 0;
    if (r->ToInteger(&count) != nullptr || count <= 0) return 0;
    const std::uint64_t size = ConstantWeight(l);
    return static_cast<std::uint64_t>(count) > kMaxConstantWeight / std::max<std::uint64_t>(size, 1)
               ? kMaxConstantWeight
               : size * static_cast<std::uint64_t>(count);
  }

  // Compile-time strings and arrays stay below a size limit: a join or a repetition that
  // would pass it fails before anything is allocated.
  static const char* CheckSize(BVSObject* left, std::int32_t code, BVSObject* right) {
    BVSObject* l = FollowReferences(left);
    BVSObject* r = FollowReferences(right);
    if (l == nullptr || r == nullptr || (code != 0 && code != 2)) return nullptr;
    std::uint64_t size = 0;
    if (l->GetKind() == BVSKind::kString) {
      size = static_cast<BVSString*>(l)->GetLength();
    } else if (l->GetKind() == BVSKind::kArray) {
      size = static_cast<BVSArray*>(l)->GetCount();
      // A join copies the elements with everything they hold: their text counts too.
      if (code == 0 && ConstantWeight(l) + ConstantWeight(r) > kMaxConstantWeight) return kTooLarge;
    } else {
      return nullptr;
    }
    // The runtime's own limits on one string or array may be lower still.
    const std::uint64_t runtimeLimit =
        l->GetKind() == BVSKind::kString ? SSystem::MaxScriptStringUnits() : SSystem::MaxScriptElements();
    const std::uint64_t limit = std::min<std::uint64_t>(kMaxConstantElements, runtimeLimit);
    if (code == 0) {
      std::uint64_t added = 64;  // a number's text
      if (r->GetKind() == BVSKind::kString) added = static_cast<BVSString*>(r)->GetLength();
      if (r->GetKind() == BVSKind::kArray) added = static_cast<BVSArray*>(r)->GetCount();
      return size + added > limit ? kTooLarge : nullptr;
    }
    std::int64_t count = 0;
    if (r->ToInteger(&count) != nullptr) return nullptr;
    const std::uint64_t magnitude = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    if (size != 0 && magnitude > limit / size) return kTooLarge;
    return nullptr;
  }

  // The member or element at `index` of the left operand's object becomes the operand.
  const char* Select(BVSObject** left, BVSObject* object, std::int32_t index, const char* missing) {
    BVSObject* element = object->GetElementAt(index);
    if (element == nullptr && IsReference(*left) && index >= 0) {
      // A reference to the slot, so that an assignment creates the element.
      auto* slot = new BVSReference;
      slot->SetReference(nullptr, c.Services(), 0, -1, 0, object, index);
      Release(*left);
      *left = slot;
      return nullptr;
    }
    if (element == nullptr) return missing;
    BVSObject* next = IsReference(*left) ? new BVSReference(element) : element->Duplicate();
    if (next == nullptr) return missing;
    Release(*left);
    *left = next;
    return nullptr;
  }

  const char* Member(BVSObject** left) {
    const EWideString name = s.GetToken();
    BVSObject* object = FollowReferences(*left);
    if (object == nullptr) return kUndefinedMember;
    if (s.HasNextChar(L"(") == 0) {
      std::int32_t index = -1;
      if (object->ResolveElementName(&index, name.GetText()) != nullptr) return kUndefinedMember;
      return Select(left, object, index, kUndefinedMember);
    }
    ObjectList arguments;
    const auto release = [&] {
      for (std::uint32_t i = 1; i < arguments.count; ++i) Release(arguments.items[i]);
      arguments.Clear();
    };
    arguments.Add(object);
    if (s.HasNextChar(L")") == 0) {
      for (;;) {
        BVSObject* argument = nullptr;
        if (const char* m = Sub(&argument, 0, L",)", valueOnly)) {
          release();
          return m;
        }
        arguments.Add(argument);
        const wchar_t next = s.HasNextChar(L",)");
        if (next == L')') break;
        if (next != L',') {
          release();
          return kMemberArgumentsOpen;
        }
      }
    }
    std::uint64_t weight = 0;
    for (std::uint32_t i = 0; i < arguments.count; ++i) weight += ConstantWeight(arguments.items[i]);
    if (!c.SpendWork(weight / kValueUnitsPerWork + 1)) {
      release();
      return kExpansionBudgetSpent;
    }
    std::int32_t function = -1;
    BVSContext& context = c.EvaluationContext;
    ObjectList& results = context.objectStack.Elements();
    const std::uint32_t before = results.count;
    const std::uint32_t ipBefore = context.ip;
    // The call takes its arguments from the context's own list, as a compiled call does: a
    // member that calls a function of the program (String.Call) hands that list on.
    context.ClearArguments();
    ObjectList& passed = context.arguments.Elements();
    bool moved = passed.Add(new BVSReference(object)) >= 0;
    for (std::uint32_t i = 1; i < arguments.count && moved; ++i) {
      moved = passed.Add(arguments.items[i]) >= 0;
      if (moved) arguments.items[i] = nullptr;
    }
    release();
    const char* m = moved ? object->ResolveMemberFunction(c.Services(), &function, name.GetText()) : kTooLarge;
    if (m == nullptr) m = object->InvokeMemberFunction(c.Services(), function, passed);
    if (m == nullptr && context.ip != ipBefore) m = RunEnteredCode(before, ipBefore);
    context.ClearArguments();
    BVSObject* value = m == nullptr && results.count > before ? context.PopAboveFrame() : nullptr;
    if (m != nullptr) {
      DropAbove(before);
      return m;
    }
    if (value == nullptr) return kNoMemberValue;
    Release(*left);
    *left = value;
    return nullptr;
  }

  // A member that entered a function of the program left its code to run: it runs here until
  // it returns. Its return address is made the one of a caller outside the code, so that the
  // return ends the run; the context's position is then given back.
  const char* RunEnteredCode(std::uint32_t before, std::uint32_t ipBefore) {
    BVSContext& context = c.EvaluationContext;
    ObjectList& results = context.objectStack.Elements();
    BVSObject* mark = results.count > before ? results.items[before] : nullptr;
    if (context.GetImage() == nullptr || mark == nullptr || mark->GetKind() != BVSKind::kInteger ||
        static_cast<BVSInteger*>(mark)->GetValue() != static_cast<std::int64_t>(ipBefore)) {
      context.ip = ipBefore;
      return kNoMemberValue;
    }
    static_cast<BVSInteger*>(mark)->Set(-1, BVSInteger::kFull);
    const char* m = BVSContext::ResultOf(context.Execute(BVSContext::kRun));
    context.ip = ipBefore;
    return m;
  }

  // What a failed call left on the stack above the depth it began at.
  void DropAbove(std::uint32_t before) {
    ObjectList& results = c.EvaluationContext.objectStack.Elements();
    while (results.count > before) {
      BVSObject* left = results.items[--results.count];
      results.items[results.count] = nullptr;
      Release(left);
    }
  }

  const char* Element(BVSObject** left) {
    BVSObject* index = nullptr;
    if (const char* m = Sub(&index, 0, L"]", true)) return m;
    s.HasNextChar(L"]");
    BVSObject* object = FollowReferences(*left);
    BVSObject* key = FollowReferences(index);
    std::int32_t at = -1;
    const char* m = nullptr;
    // An index that leads to no object (null) is of neither kind.
    if (key == nullptr) {
      m = kBadIndexKind;
    } else if (object == nullptr) {
      m = kIndexOutOfRange;
    } else if (key->GetKind() == BVSKind::kString) {
      if (object->ResolveElementName(&at, static_cast<BVSString*>(key)->GetText()) != nullptr) m = kIndexOutOfRange;
    } else if (key->GetKind() == BVSKind::kInteger) {
      std::int64_t value = 0;
      key->ToInteger(&value);
      if (value < INT32_MIN || value > INT32_MAX ||
          object->ResolveElementIndex(&at, static_cast<std::int32_t>(value)) != nullptr) {
        m = kIndexOutOfRange;
      }
    } else {
      m = kBadIndexKind;
    }
    Release(index);
    if (m != nullptr) return m;
    return Select(left, object, at, kIndexOutOfRange);
  }

  const char* Operators(BVSObject** left, std::int32_t minimum) {
    for (;;) {
      if (s.PassSpace()) return nullptr;
      if (terminators != nullptr && s.HasNextChar(terminators) != 0) {
        s.SetPosition(s.GetPosition() - 1);
        return nullptr;
      }
      const std::uint32_t before = s.GetPosition();
      const EWideString text = s.GetToken();
      BVSOperatorToken token;
      if (c.ParseOperator(token, text.GetText(), 0) != nullptr) {
        // Inside brackets the enclosing reader reports what is missing.
        if (terminators == nullptr) return kNoOperator;
        s.SetPosition(before);
        return nullptr;
      }
      const std::int32_t precedence = Precedence(token);
      if (precedence <= minimum) {
        s.SetPosition(before);
        return nullptr;
      }
      if (const char* m = Apply(left, token, precedence)) return m;
    }
  }
};

const char* BVSCompiler::EvaluateConstExpression(BVSObject** result, BVSSourceStream& stream,
                                                 std::int32_t minimumPrecedence, const wchar_t* terminators,
                                                 bool valueOnly) {
  *result = nullptr;
  const bool refusalTextUnread = ConstRefusalTextUnread;
  ConstRefusalTextUnread = false;
  DepthGuard guard(*this);
  if (guard.TooDeep()) return kNestingTooDeep;
  struct Nesting {
    BVSCompiler& c;
    explicit Nesting(BVSCompiler& compiler) : c(compiler) { ++c.evaluatorNesting_; }
    ~Nesting() {
      if (--c.evaluatorNesting_ == 0) c.evaluatedTemporaries_.clear();
    }
  } nesting(*this);
  Evaluator e{*this, stream, terminators, valueOnly, refusalTextUnread};
  BVSObject* value = nullptr;
  if (const char* m = e.Operand(&value)) return m;
  if (const char* m = e.Operators(&value, minimumPrecedence)) {
    e.Release(value);
    return m;
  }
  if (valueOnly) e.Dereference(&value);
  *result = value;
  return nullptr;
}
