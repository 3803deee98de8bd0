/*
 * Parses expressions by operator priority and compiles them in the same pass. ParseExpression
 * reads one operand, then keeps applying the operators that bind tighter than the limit it was
 * given, calling itself for right operands with the operator's own priority as the new limit.
 * Constants stay plain values where they can, while other operands leave code and stack entries
 * behind. Errors are signalled through m_nPendingError, which has to be tested after a step that
 * can fail, before its result is used. SkipExpression runs the same parser and then discards what
 * it emitted.
 */
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/compiler/reserved_words.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/text/short_token.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kReservedWordSyntax = 32;
constexpr uint32_t kCompileFailed = 35;
constexpr uint32_t kNotAClassAfterInstanceOf = 34;
constexpr uint32_t kNotAFunctionAfterMemberPointer = 53;
constexpr uint32_t kUndefinedSymbol = 56;
constexpr uint32_t kNotAMember = 51;
constexpr uint32_t kNoThis = 58;
constexpr uint32_t kParenthesis = 60;
constexpr uint32_t kBracket = 61;
constexpr uint32_t kCharNotClosed = 64;
constexpr uint32_t kStringNotClosed = 65;
constexpr uint32_t kMissingExpression = 67;
constexpr uint32_t kOperatorSyntax = 83;
constexpr uint32_t kNoOperatorBefore = 84;
constexpr uint32_t kNotValidOperator = 85;
constexpr uint32_t kMaxExpressionDepth = 256;

// Limit for the operand of a prefix operator or a written cast: binary operators of priority 14 or
// lower are left for the caller and apply to the finished result.
constexpr int kPrefixPriority = 14;
// These numbers are compared with the result of FindReservedWordIndex and also index
// s_ReservedWords, so they must move together with the order of that table.
constexpr int kFirstPrimitiveWord = 46;
constexpr int kLastPrimitiveWord = 64;
constexpr int kWordOperator = 32;
constexpr int kWordThis = 65;
constexpr int kWordSuper = 66;
constexpr int kWordGlobal = 67;
constexpr int kWordNull = 68;
constexpr int kWordFalse = 69;
constexpr int kWordTrue = 70;

bool IsTerminator(const char32_t *terminators, char32_t c) {
  // The zero character is no terminator, so running out of text has to be noticed by other means,
  // such as the result of SkipSpace.
  if (terminators == nullptr || c == 0) return false;
  for (const char32_t *t = terminators; *t != 0; ++t) {
    if (*t == c) return true;
  }
  return false;
}

// A ':' that starts "::" is the scope operator, never the end of a "case" label.
bool EndsHere(const char32_t *terminators, const LStringParser &source) {
  const char32_t c = source.CurrentChar();
  if (!IsTerminator(terminators, c)) return false;
  return !(c == U':' && source.m_index + 1 < source.m_end && source.Text()[source.m_index + 1] == U':');
}

// The source reader joins a whole run of operator characters into one token: "=-" in a=-1,
// "-~" in -~x, "++*" in ++*p. A run that is no operator is cut to the longest operator it
// starts with, and the source is read again after that operator.
int32_t TakeOperator(const LCompiler &compiler, LStringParser &source, int kind, std::u32string_view &token) {
  int32_t op = compiler.FindOperatorIndex(token);
  // A known operator, a word or a single character is returned as it stands; just longer
  // punctuation runs are cut.
  if (op >= 0 || kind != LStringParser::tokenPunct || token.size() < 2) return op;
  // The token is a view into the source text, so the pointer difference is its index there.
  const uint64_t start = static_cast<uint64_t>(token.data() - source.c_str());
  // Longest candidate first: "++*" is tried as "++" before "+", and the source then continues at
  // "*". When nothing matches, token and reading position stay unchanged.
  for (size_t n = token.size() - 1; n > 0; --n) {
    op = compiler.FindOperatorIndex(token.substr(0, n));
    if (op < 0) continue;
    token = token.substr(0, n);
    source.m_index = start + n;
    return op;
  }
  return -1;
}

bool IsFunctionTyped(const LType &type) {
  return type.m_type == LType::typeFunction || (!type.IsPrimitive() && type.Family() == LType::typeFunction);
}

// The folding function of "instanceof": the right operand is the class object itself.
uint64_t OpInstanceOf(uint64_t left, uint64_t right, uint64_t) {
  return LClass::InstanceOf(reinterpret_cast<LObject *>(static_cast<uintptr_t>(left)),
                            reinterpret_cast<LObject *>(static_cast<uintptr_t>(right)))
             ? 1
             : 0;
}

bool IsContinuationOnly(int32_t op) {
  // The bound of 64 keeps the shift within the width of the mask. An operator in this set cannot
  // open an operand, so ParseExpression does not treat it as a prefix operator.
  return op >= 0 && op < 64 && ((kContinuationOperators >> op) & 1) != 0;
}

// Picks the narrowest type that holds the code: 65 becomes Uint8, 300 becomes Uint16 and 65536
// becomes Uint32. A code with the top bit set is read as negative, so 0xFFFFFFFF is -1 and becomes
// Int8.
std::shared_ptr<LExprValue> CharacterConstant(char32_t c) {
  const auto code = static_cast<int64_t>(static_cast<int32_t>(c));
  int32_t kind;
  if (code < 0) {
    kind = code >= -128 ? LType::typeInt8 : code >= -32768 ? LType::typeInt16 : LType::typeInt32;
  } else {
    kind = code < 256 ? LType::typeUint8 : code < 65536 ? LType::typeUint16 : LType::typeUint32;
  }
  return LExprValue::MakePrimitive(kind, static_cast<uint64_t>(code), true);
}

// Limits how deep operands open inside one another, on every path out.
class DepthGuard {
 public:
  explicit DepthGuard(uint32_t &depth) : m_depth(depth) { ++m_depth; }
  ~DepthGuard() { --m_depth; }
  DepthGuard(const DepthGuard &) = delete;
  DepthGuard &operator=(const DepthGuard &) = delete;
  // The constructor has already counted the current level, so 256 nested calls are accepted and
  // the 257th is refused.
  bool TooDeep() const { return m_depth > kMaxExpressionDepth; }

 private:
  // Refers to the compiler's own counter, so all nested calls share it and an early return
  // restores it.
  uint32_t &m_depth;
};

}  // namespace

// The constant owns the string through m_pObject, which keeps the address in m_value valid. Map
// literals use this for their keys too.
std::shared_ptr<LExprValue> LCompiler::MakeConstString(const LString &text) {
  LClass *string = m_pVM != nullptr ? m_pVM->m_pStringClass : nullptr;
  LObjPtr object = LObjPtr::Adopt(new LStringObj(string, text));
  auto value = MakePooled<LExprValue>();
  value->m_type = LType(LType::typeObject, 0, string);
  value->m_pObject = object;
  value->m_value = reinterpret_cast<uintptr_t>(object.Get());
  value->m_bConstExpr = true;
  return value;
}

namespace {

bool KeepsFetchAddrBase(const LExprValue &value) {
  return value.m_bLocalVar && value.m_type.m_type >= LType::typeObject &&
         (value.m_type.m_accMod & LType::modFetchAddr) != 0;
}

// The class a value stands for as a constant: a class or structure name, or a constant whose
// object is a class (a type alias naming one); null for any other value.
LClass *ConstantClassOf(const LExprValue &value) {
  // A plain namespace has the same form as a class name; the dynamic_cast tells them apart and
  // gives null for it.
  if (value.m_exprForm == LExprValue::exprNamespace) return dynamic_cast<LClass *>(value.m_pNamespace.Get());
  if (value.m_exprForm > LExprValue::exprNamespace || !value.IsConstExpr() || !value.m_pObject) return nullptr;
  return dynamic_cast<LClass *>(value.m_pObject.Get());
}

// The value of a name among the locals of the open nests, innermost first.
std::shared_ptr<LExprValue> FindLocal(const LCompiler &compiler, const char32_t *name) {
  if (!compiler.m_spContext) return nullptr;
  // The first hit wins, so an inner variable hides an outer one of the same name. The lookup of
  // "this" goes through here as well.
  for (const LCompiler::CodeNest *nest = compiler.m_spContext->m_spNest.get(); nest != nullptr;
       nest = nest->m_spParent.get()) {
    if (!nest->m_spLocals) continue;
    if (auto found = nest->m_spLocals->FindVar(name)) return found;
  }
  return nullptr;
}

}  // namespace

// Drops the words and the stack entries an operand left, so an operand whose value is
// already decided still reports its errors but leaves nothing behind.
LType LCompiler::SkipExpression(LStringParser &source, const std::vector<LNamespace *> *extra,
                                const char32_t *terminators, int priority) {
  const bool hasCode = m_spContext && m_spContext->m_spCode;
  std::shared_ptr<CodePoint> point;
  uint64_t depth = 0;
  // Without code nothing is emitted, and the operand only has to parse.
  if (hasCode) {
    // Marks where the operand's code begins; the code is cut back to this point after parsing.
    point = MakeCodePoint(true);
    depth = m_spContext->m_vecStack.size();
  }
  auto value = ParseExpression(source, extra, terminators, priority);
  const LType type = value ? value->m_type : LType();
  // The value is let go before its code and stack entries are removed, so it does not outlive what
  // it may refer to.
  value.reset();
  if (!hasCode || point->m_iCode < 0) return type;
  TruncateCode(static_cast<uint64_t>(point->m_iCode));
  auto &stack = m_spContext->m_vecStack;
  // The stack model is only ever shortened here; growing it would invent entries that no code has
  // filled.
  if (stack.size() > depth) stack.resize(depth);
  return type;
}

// "Name<A, B>" in an expression: the instance class of a generic type, made on first use.
std::shared_ptr<LExprValue> LCompiler::ParseGenericInstanceValue(LStringParser &source, const LString &name,
                                                                 const std::vector<LNamespace *> *extra) {
  // Both early exits return null without reporting an error, so the caller decides what to do with
  // a name that is no generic type.
  if (source.CheckNextChars(U"<") == 0) return nullptr;
  const std::vector<LNamespace *> none;
  const std::vector<LNamespace *> &names = extra != nullptr ? *extra : none;
  if (!NamesGenericType(name.c_str(), names)) return nullptr;
  std::vector<LObjPtr> scopes(names.begin(), names.end());
  // A class or a namespace instance: "H<long>::x" reaches into either.
  LObjPtr scope;
  if (!source.ParseGenericScope(scope, true, name.c_str(), m_pVM, &scopes, true)) return nullptr;
  auto *ns = dynamic_cast<LNamespace *>(scope.Get());
  return ns != nullptr ? MakeNamespaceValue(ns) : nullptr;
}

// "a instanceof B": B must name a class; the test is an operator call folded on constants.
std::shared_ptr<LExprValue> LCompiler::CompileInstanceOf(std::shared_ptr<LExprValue> left,
                                                         std::shared_ptr<LExprValue> right) {
  if (m_nPendingError != 0) return nullptr;
  LClass *cls = nullptr;
  // The right side must be known while compiling: a class name, or a constant object that is a
  // class. A variable that holds a class at run time is refused.
  if (right && right->IsConstExpr()) {
    if (right->m_exprForm == LExprValue::exprNamespace) {
      cls = dynamic_cast<LClass *>(right->m_pNamespace.Get());
    } else if (right->m_exprForm == LExprValue::exprValue && right->m_type.m_type == LType::typeObject) {
      cls = dynamic_cast<LClass *>(right->m_pObject.Get());
    }
  }
  if (cls == nullptr) {
    OnError(kNotAClassAfterInstanceOf, nullptr, nullptr);
    return nullptr;
  }
  // The left side is loaded after the class has been accepted, so a bad right side emits no load.
  left = LoadReferenceValue(std::move(left));
  if (m_nPendingError != 0 || !left) return nullptr;
  // A number or a boolean is an instance of no class; its code has been written already.
  if (left->m_type.m_type <= LType::typeDouble) return LExprValue::MakePrimitive(LType::typeBoolean, 0, true);
  // The class is passed as a constant operand. OpInstanceOf is handed over so that a constant left
  // side can be decided without emitting the test.
  return CompileOperatorCall(LType(LType::typeBoolean), std::move(left), LExprValue::MakeObject(cls),
                             kOpInstanceOf, OpInstanceOf, 0, nullptr);
}

// Operators whose priority is not above the given limit are left unread for the caller. The result
// is normally non-null even after an error, often a void value, so callers must look at
// m_nPendingError and not just at the pointer.
std::shared_ptr<LExprValue> LCompiler::ParseExpression(LStringParser &source,
                                                       const std::vector<LNamespace *> *extra,
                                                       const char32_t *terminators, int priority) {
  DepthGuard depth(m_nExpressionDepth);
  if (depth.TooDeep()) {
    OnError(kTooComplex, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  std::shared_ptr<LExprValue> value;
  if (!source.SkipSpace()) {
    OnError(kMissingExpression, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  const char32_t c = source.CurrentChar();
  if (EndsHere(terminators, source)) {
    OnError(kMissingExpression, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  if (c == U'"' || c == U'\'') {
    source.SkipIndex(1);
    LString raw;
    const bool closed = source.NextEnclosedString(raw, c, U"\r\n");
    if (!closed) OnError(c == U'"' ? kStringNotClosed : kCharNotClosed, nullptr, nullptr);
    const LString text = LStringParser::UnescapeString(raw.c_str(), raw.GetLength());
    // Double quotes make a string object, single quotes a number taken from the first character:
    // 'AB' gives the code of A, and '' gives 0.
    value = c == U'"' ? MakeConstString(text)
                      : CharacterConstant(text.GetLength() > 0 ? text.c_str()[0] : 0);
  } else if (c == U'[' || c == U'{') {
    value = ParseContainerLiteral(source, extra, nullptr, c == U'{');
  } else if (c >= U'0' && c <= U'9') {
    value = ParseNumberLiteral(source);
  } else if (c == U'(') {
    source.SkipIndex(1);
    // The text after "(" may be a type or an expression. A type is tried first; if it does not
    // parse or no ")" follows, reading restarts from this position as an ordinary parenthesised
    // expression.
    const uint64_t afterParenthesis = source.m_index;
    LType type;
    if (ParseTypeInExpression(source, type, false, extra, true) &&
        source.CheckNextChars(U")") != 0) {
      source.SkipIndex(1);
      // The low-reaching limit keeps the cast on its own operand: in (int)a * b, a multiplication
      // of priority 14 or lower applies to the converted a.
      value = CastWrittenTo(ParseExpression(source, extra, terminators, kPrefixPriority), type, true);
    } else {
      source.m_index = afterParenthesis;
      value = ParseExpression(source, extra, U")", 1);
      if (m_nPendingError != 0) return value;
      if (source.CheckNextChars(U")") == 0) {
        OnError(kParenthesis, nullptr, nullptr);
        return value;
      }
      source.SkipIndex(1);
    }
  } else {
    std::u32string_view read;
    const int kind = source.NextTokenView(read);
    // May shorten the token and move the source back, so "-~x" is handled as "-" here and "~x" is
    // read by the recursive call below.
    const int32_t op = TakeOperator(*this, source, kind, read);
    ShortToken token;
    token.Set(read);
    // Operators written as words, such as sizeof or new, have an index and go to the branches
    // further down; names and reserved words that are no operators are handled here.
    if (op < 0 || IsContinuationOnly(op)) {
      const int32_t word = FindReservedWordIndex(read);
      if (word == kWordTrue || word == kWordFalse) {
        value = LExprValue::MakePrimitive(LType::typeBoolean, word == kWordTrue ? 1 : 0, true);
      } else if (word == kWordNull) {
        value = LExprValue::MakeVoid();
      } else if (word >= kFirstPrimitiveWord && word <= kLastPrimitiveWord) {
        // A functional cast: int(x).
        if (source.CheckNextChars(U"(") == 0) {
          OnError(kCompileFailed, token.c_str(), nullptr);
          return LExprValue::MakeVoid();
        }
        source.SkipIndex(1);
        auto inner = ParseExpression(source, extra, U")", 1);
        if (m_nPendingError != 0) return inner;
        if (source.CheckNextChars(U")") == 0) {
          OnError(kParenthesis, nullptr, nullptr);
          return inner;
        }
        source.SkipIndex(1);
        // The table row of the word supplies the type code, so the primitive words share this one
        // branch.
        value = CastWrittenTo(std::move(inner),
                              LType(static_cast<int32_t>(s_ReservedWords[word].value)), false);
      } else if (word == kWordThis) {
        value = FindLocal(*this, U"this");
        if (!value) {
          if (m_nPendingError == 0) OnError(kNoThis, nullptr, nullptr);
          return LExprValue::MakeVoid();
        }
      } else if (word == kWordSuper) {
        value = CompileSuper();
        // A method named through super is the base's own, not the override.
        if (m_nPendingError == 0) value = BindBaseMethod(source, std::move(value));
      } else if (word == kWordGlobal) {
        value = m_pVM != nullptr && m_pVM->GetGlobal() != nullptr ? MakeNamespaceValue(m_pVM->GetGlobal())
                                                                 : LExprValue::MakeVoid();
      } else if (word == kWordOperator) {
        bool ok = false;
        const LString name = ReadOperatorFunctionName(source, ok, true);
        if (!ok && m_nPendingError != 0) return LExprValue::MakeVoid();
        value = GetSymbolAs(name.c_str(), extra);
        if (!value) {
          OnError(kUndefinedSymbol, nullptr, name.c_str());
          return LExprValue::MakeVoid();
        }
      } else if (word >= 0) {
        // Other words (void and auto among them) begin no operand.
        OnError(kReservedWordSyntax, token.c_str(), nullptr);
        return LExprValue::MakeVoid();
      } else {
        // Lookup is told whether "(" follows, so it knows if the name is being called. A generic
        // type is tried after this finds nothing, which lets an ordinary symbol win over it.
        value = kind == LStringParser::tokenWord
                    ? GetSymbolAs(token.c_str(), extra, source.CheckNextChars(U"(") != 0)
                    : nullptr;
        if (!value && kind == LStringParser::tokenWord) {
          value = ParseGenericInstanceValue(source, token.ToString(), extra);
        }
        // Tested before the missing value is reported, so a lookup that already raised an error
        // does not get a second one.
        if (m_nPendingError != 0) return LExprValue::MakeVoid();
        if (!value) {
          OnError(op < 0 ? kUndefinedSymbol : kOperatorSyntax, nullptr, token.c_str());
          return LExprValue::MakeVoid();
        }
      }
    } else if (op == kOpSizeOf) {
      value = ParseSizeofExpression(source, extra, terminators);
    } else if (op == kOpScope) {
      value = ParseGlobalScope(source);
    } else if (op == kOpNew) {
      value = ParseNewExpression(source, extra);
    } else if (op == kOpFunction) {
      value = ParseFunctionLiteral(source, extra);
    } else {
      // Since the operand is parsed by the same function, prefix operators nest from the inside
      // out: -~x computes ~x first and then negates it.
      auto operand = ParseExpression(source, extra, terminators, kPrefixPriority);
      if (m_nPendingError != 0) return operand;
      value = EvalUnaryOperator(op, false, std::move(operand));
    }
  }
  if (m_nPendingError != 0) return value;

  while (m_nPendingError == 0 && value) {
    if (!source.SkipSpace()) break;
    // A class name goes on as a construction, also one reached through its outer scopes
    // ("Outer::Inner(3)", "Outer.Inner(5)") or named by a type alias.
    if (LClass *cls = ConstantClassOf(*value)) {
      // A null result without an error means nothing was constructed, and the class name itself
      // stays the value.
      if (auto made = ParseClassExpression(source, cls, extra)) value = std::move(made);
      if (m_nPendingError != 0) return value;
      if (!source.SkipSpace()) break;
    }
    if (EndsHere(terminators, source)) break;
    // Kept so that an operator belonging to an outer call can be put back whole, even after
    // TakeOperator has moved the position.
    const uint64_t before = source.m_index;
    std::u32string_view token;
    const int kind = source.NextTokenView(token);
    const int32_t op = TakeOperator(*this, source, kind, token);
    if (op < 0) {
      OnError(kind == LStringParser::tokenWord ? kNoOperatorBefore : kNotValidOperator,
              LString(std::u32string(token)).c_str(), nullptr);
      // The token is left for the statement's recovery: a "{" opens the block that follows.
      source.m_index = before;
      break;
    }
    const OperatorDesc &row = s_OperatorTable[op];
    // A row with a postfix priority is treated as postfix here, and the loop continues because
    // further operators may follow the result.
    if (row.postfixPriority != 0) {
      if (static_cast<int>(row.postfixPriority) <= priority) {
        source.m_index = before;
        break;
      }
      value = EvalUnaryOperator(op, true, std::move(value));
      continue;
    }
    if (row.binaryPriority == 0) {
      OnError(kOperatorSyntax, nullptr, LString(std::u32string(token)).c_str());
      break;
    }
    const int p = static_cast<int>(row.binaryPriority);
    // Equal priority stops as well, which groups to the left: in a - b - c the right operand b
    // ends at the second "-", and the outer loop then subtracts c from a - b.
    if (p <= priority) {
      source.m_index = before;
      break;
    }
    switch (op) {
      case kOpLogicalAnd:
      case kOpLogicalOr: {
        const bool isAnd = op == kOpLogicalAnd;
        auto left = ConvertToBoolean(std::move(value));
        if (m_nPendingError != 0) return left;
        if (left->IsConstExpr()) {
          const bool truth = left->m_value != 0;
          // With a constant left side the result is either the right operand or already settled:
          // true && x becomes x as a boolean, while false && x is false and x is parsed just for
          // its errors.
          if (truth == isAnd) {
            value = ConvertToBoolean(ParseExpression(source, extra, terminators, p));
          } else {
            SkipExpression(source, extra, terminators, isAnd ? 6 : 5);
            value = LExprValue::MakePrimitive(LType::typeBoolean, isAnd ? 0 : 1, true);
          }
          break;
        }
        // The left value's stack entry doubles as the result. The jump goes past the right operand
        // when the left one decides; otherwise the right value is moved into that same entry, so
        // both paths leave the answer in one place.
        left = EvaluateToStack(std::move(left));
        auto jump = isAnd ? AddJumpIfFalse(left) : AddJumpIfTrue(left);
        auto right = ConvertToBoolean(ParseExpression(source, extra, terminators, p));
        MoveValueToEntry(left, std::move(right));
        // The target is marked after the move, so a taken jump skips the move too and keeps the
        // left value.
        auto after = MakeCodePoint(true);
        if (jump) LinkJump(jump, after);
        value = left;
        break;
      }
      case kOpQuestion: {
        auto condition = ConvertToBoolean(std::move(value));
        if (m_nPendingError != 0) return condition;
        value = CompileConditional(std::move(condition), source, extra, terminators);
        if (m_nPendingError != 0) return value ? value : LExprValue::MakeVoid();
        break;
      }
      case kOpComma:
        // The left value is dropped before the right one is parsed, so its stack entry can be used
        // again; its code has been emitted already.
        value.reset();
        value = ParseExpression(source, extra, terminators, 2);
        break;
      case kOpCall: {
        std::vector<std::shared_ptr<LExprValue>> arguments;
        if (!ParseCallArguments(source, arguments, extra, U")")) {
          if (m_nPendingError == 0) OnError(kParenthesis, nullptr, nullptr);
          return value;
        }
        source.SkipIndex(1);
        // The enclosing "this" goes along with each call and is null where no such local exists;
        // CompileCall receives it apart from the called value.
        value = CompileCall(FindLocal(*this, U"this"), std::move(value), std::move(arguments));
        break;
      }
      case kOpSubscript: {
        // A fetch_addr variable stays the base, so the range it is used for reaches its fetch.
        auto object = KeepsFetchAddrBase(*value) ? std::move(value) : LoadReferenceValue(std::move(value));
        auto index = ParseExpression(source, extra, U"]", 1);
        // Recovery looks for the closing bracket but stops at "}" or ";", so a missing "]" does
        // not swallow the following statements.
        if (m_nPendingError != 0) {
          source.PassToChars(U"]", U"};");
          if (source.CurrentChar() == U']') source.SkipIndex(1);
          return object;
        }
        if (source.CheckNextChars(U"]") == 0) {
          OnError(kBracket, nullptr, nullptr);
          source.PassToChars(U"]", U"};");
          return object;
        }
        source.SkipIndex(1);
        value = CompileElementAccess(std::move(object), LoadReferenceValue(std::move(index)));
        break;
      }
      case kOpScope:
        value = CompileScopeOperator(source, std::move(value));
        break;
      case kOpMember: {
        LString name;
        const int nameKind = source.NextToken(name);
        // The name is followed by a look for "(", and the answer goes to GetMemberOf, as the
        // lookup of plain names does.
        const bool called = nameKind == LStringParser::tokenWord && source.CheckNextChars(U"(") != 0;
        auto member = nameKind == LStringParser::tokenWord
                          ? GetMemberOf(KeepsFetchAddrBase(*value) ? std::move(value)
                                                                   : LoadReferenceValue(std::move(value)),
                                        name.c_str(), called)
                          : nullptr;
        if (!member) {
          OnError(kNotAMember, name.c_str(), nullptr);
          return LExprValue::MakeVoid();
        }
        value = std::move(member);
        break;
      }
      case kOpMemberPointer: {
        auto function = ParseExpression(source, extra, terminators, p);
        if (m_nPendingError != 0) return value;
        if (!function || !IsFunctionTyped(function->m_type)) {
          OnError(kNotAFunctionAfterMemberPointer, nullptr, nullptr);
          return value;
        }
        // No call happens yet: the result has the function's type and carries the object with it,
        // so a following "(" finds both in one value.
        auto bound = MakePooled<LExprValue>();
        bound->m_type = function->m_type;
        bound->SetBoundFunction(LoadReferenceValue(std::move(value)), std::move(function));
        value = std::move(bound);
        break;
      }
      case kOpInstanceOf:
        value = CompileInstanceOf(std::move(value), ParseExpression(source, extra, terminators, p));
        // CompileInstanceOf signals an error with null, which is turned into a void value to keep
        // the loop's callers from receiving null.
        if (!value) return LExprValue::MakeVoid();
        break;
      default: {
        // The right operand is parsed with this operator's priority as its limit, so tighter
        // operators are folded into it before the two sides are combined.
        auto right = ParseExpression(source, extra, terminators, p);
        if (m_nPendingError != 0) return value;
        value = CompileBinaryOperator(std::move(value), op, std::move(right), extra);
        break;
      }
    }
  }
  return value;
}

}  // namespace Sorvath
