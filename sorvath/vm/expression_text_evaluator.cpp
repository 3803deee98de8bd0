/*
 * Evaluates an expression given as text against a paused or running context, working on values
 * only and never assigning or calling. Evaluate reads one operand, then folds in binary operators
 * for as long as they bind tighter than the level it was given, calling itself for right operands,
 * brackets and indexes. Names go to the frame's variables, then to members of "this", then to the
 * global namespace, and the operators are applied by functions that also stand alone. Failure
 * travels as a null value rather than an exception, and the parser's position is the state that
 * the nested calls share.
 */
#include "sorvath/vm/expression_text_evaluator.h"

#include <bit>
#include <cmath>
#include <string_view>

#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/integer_expression.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_code_buffer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using View = std::u32string_view;

// The index may be -1 from LookUpOperator; it then gives an empty view, which equals no operator's
// symbol.
View Symbol(int32_t op) {
  if (op < 0 || op >= kOperatorCount) return View();
  return View(s_OperatorTable[op].symbol);
}

// An unknown operator gets 0, which can't exceed a lowest level of 0 or more and so never binds.
int BinaryPrecedence(int32_t op) {
  return op < 0 || op >= kOperatorCount ? 0 : static_cast<int>(s_OperatorTable[op].binaryPriority);
}

// The same level for each prefix operator, and 0 for a symbol that can't start an operand. The
// list is wider than what is evaluated: Evaluate refuses several of these, such as "++" and "new".
int UnaryPrecedence(View s) {
  static const View kUnary[] = {U"+", U"-", U"*", U"~", U"!", U"++", U"--", U"::",
                                U"sizeof", U"new", U"function"};
  for (View u : kUnary) {
    if (s == u) return 14;
  }
  return 0;
}

bool IsIntegerKind(int kind) { return kind >= LType::typeInt8 && kind <= LType::typeUint64; }
bool IsRealKind(int kind) { return kind == LType::typeFloat || kind == LType::typeDouble; }

// The null value does double duty as the null object and as the sign of failure. It is recognised
// by a kind above 10 with no object.
LExprValue Null() { return LExprValue(); }

// Builds a value of a kind up to 10, whose whole content is the 64-bit word. For both real kinds
// the word holds the bits of a double, also when the kind is float.
LExprValue Primitive(int kind, uint64_t word) {
  LExprValue v;
  v.m_type = LType(kind);
  v.m_value = word;
  return v;
}

LExprValue Boolean(bool b) { return Primitive(LType::typeBoolean, b ? 1 : 0); }
LExprValue Long(int64_t x) { return Primitive(LType::typeInt64, static_cast<uint64_t>(x)); }
LExprValue Double(double d) { return Primitive(LType::typeDouble, std::bit_cast<uint64_t>(d)); }

// For a borrowed object: the type is taken from the object's actual class, and a null pointer
// becomes the null value.
LExprValue ObjectValue(LObject *object) {
  if (object == nullptr) return Null();
  LExprValue v;
  static_cast<LValue &>(v) = LValue(LType(LType::typeObject, 0, object->GetClass()), object);
  return v;
}

// For an object whose reference the caller owns, such as a new one. The held pointer drops that
// reference on return, when the value already has the object, so nothing leaks.
LExprValue Adopted(LObject *made) {
  LObjPtr held = LObjPtr::Adopt(made);
  return ObjectValue(held.Get());
}

// Asks what the value holds, while IsPointer asks what its type says. The two can differ, so a
// value that passes IsPointer may still give null here.
LPointerObj *PointerOf(const LExprValue &v) {
  if (v.m_type.m_type <= 10) return nullptr;
  return dynamic_cast<LPointerObj *>(v.m_pObject.Get());
}

bool IsPointer(const LExprValue &v) {
  if (v.m_type.m_type == LType::typePointer) return true;
  return v.m_type.m_type > 10 && v.m_type.m_pClass != nullptr &&
         dynamic_cast<LPointerClass *>(v.m_type.m_pClass) != nullptr;
}

// Structures and data arrays kept in a frame occupy its slots themselves.
bool HeldInFrame(const LType &type) {
  if (type.m_type == LType::typeDataArray || type.m_type == LType::typeStructure) return true;
  return type.m_type == LType::typeObject && type.m_pClass != nullptr &&
         (dynamic_cast<LStructureClass *>(type.m_pClass) != nullptr ||
          dynamic_cast<LDataArrayClass *>(type.m_pClass) != nullptr);
}

// No pointer object counts as address 0, which lets null and a pointer to address 0 compare equal.
uint64_t EffectiveAddress(const LPointerObj *p) {
  return p != nullptr ? p->PositionAddress() : 0;
}

// The number literal at the position: integers take the smallest unsigned kind that holds them
// (long past 32 bits), reals are doubles.
LExprValue ReadNumber(LStringParser &parser) {
  const std::u32string &text = parser.Text();
  uint64_t i = parser.m_index;
  const uint64_t end = parser.m_end < text.size() ? parser.m_end : text.size();
  int radix = 10;
  // The prefix counts only if a character follows the 0. Digits are required after it: for "0x"
  // alone, i stays at first and the result is null, with the parser not moved.
  if (i + 1 < end && text[i] == U'0' && (text[i + 1] == U'x' || text[i + 1] == U'X')) {
    radix = 16;
    i += 2;
  } else if (i + 1 < end && text[i] == U'0' && (text[i + 1] == U'b' || text[i + 1] == U'B')) {
    radix = 2;
    i += 2;
  }
  const uint64_t first = i;
  uint64_t value = 0;
  bool real = false;
  for (; i < end; ++i) {
    const char32_t c = text[i];
    int digit = -1;
    if (c >= U'0' && c <= U'9') digit = static_cast<int>(c - U'0');
    if (radix == 16 && c >= U'a' && c <= U'f') digit = static_cast<int>(c - U'a' + 10);
    if (radix == 16 && c >= U'A' && c <= U'F') digit = static_cast<int>(c - U'A' + 10);
    // A digit too large for the radix ends the literal instead of failing it: "0b12" reads as 1
    // and leaves the 2 in the text.
    if (digit < 0 || digit >= radix) break;
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
  }
  // Only decimal literals can be real. In a hexadecimal one the letter e has already been taken as
  // a digit.
  if (radix == 10 && i < end && (text[i] == U'.' || text[i] == U'e' || text[i] == U'E')) {
    real = true;
    if (text[i] == U'.') {
      for (++i; i < end && text[i] >= U'0' && text[i] <= U'9';) ++i;
    }
    if (i < end && (text[i] == U'e' || text[i] == U'E')) {
      uint64_t j = i + 1;
      if (j < end && (text[j] == U'+' || text[j] == U'-')) ++j;
      // The exponent is taken only if a digit follows it. For "2e" the position stays on the e,
      // and the result is the double 2.0.
      if (j < end && text[j] >= U'0' && text[j] <= U'9') {
        for (i = j; i < end && text[i] >= U'0' && text[i] <= U'9';) ++i;
      }
    }
  }
  if (i == first) return Null();
  const LString literal = parser.Substring(parser.m_index, i);
  parser.m_index = i;
  if (real) return Double(literal.AsNumber(nullptr));
  // So 255 is a uint8, 256 a uint16, 65536 a uint32 and 4294967296 an int64. Only values above
  // INT64_MAX become uint64.
  if (value <= 0xFF) return Primitive(LType::typeUint8, value);
  if (value <= 0xFFFF) return Primitive(LType::typeUint16, value);
  if (value <= 0xFFFFFFFFull) return Primitive(LType::typeUint32, value);
  return Primitive(value > INT64_MAX ? LType::typeUint64 : LType::typeInt64, value);
}

// A literal in quotes; the closing quote consumed. False when it is missing.
bool ReadQuoted(LStringParser &parser, char32_t quote, LString &resolved) {
  const std::u32string &text = parser.Text();
  const uint64_t end = parser.m_end < text.size() ? parser.m_end : text.size();
  uint64_t i = parser.m_index + 1;
  const uint64_t first = i;
  while (i < end && text[i] != quote) i += text[i] == U'\\' ? 2 : 1;
  // A backslash skips two characters, so an escaped quote doesn't close the literal, and a
  // backslash at the very end carries i past the end and lands here. The parser is not moved on
  // failure.
  if (i >= end) return false;
  // An empty literal stays empty: a zero count would measure up to a terminating zero.
  resolved = i == first ? LString()
                        : LStringParser::UnescapeString(text.data() + first,
                                                        static_cast<size_t>(i - first));
  parser.m_index = i + 1;
  return true;
}

// The zero character never counts as a terminator, since it is what ends the terminator list
// itself.
bool IsTerminator(char32_t c, const char32_t *terminators) {
  if (terminators == nullptr || c == 0) return false;
  for (; *terminators != 0; ++terminators) {
    if (*terminators == c) return true;
  }
  return false;
}

// State for one evaluation: the nested calls advance the same parser, and depth counts how many of
// them are open.
struct Evaluator {
  LContext &context;
  LStringParser &parser;
  uint32_t depth = 0;

  // Resolves a bare word from the nearest scope outwards, so a local variable hides a member of
  // "this" with the same name, and that member hides a global. A primitive kind or a held object
  // counts as found.
  LExprValue Name(const LString &word, bool reference) {
    LVirtualMachine *vm = context.m_pVM;
    LExprValue v = GetLocalVariableAs(context, word.c_str(), reference);
    if (v.m_type.m_type <= 10 || v.m_pObject) return v;
    LExprValue self = GetLocalVariableAs(context, U"this", false);
    if (self.m_pObject) {
      v = GetMemberValueAs(vm, self, word.c_str(), reference);
      if (v.m_type.m_type <= 10 || v.m_pObject) return v;
    }
    if (vm == nullptr || !vm->m_pGlobal) return Null();
    return GetMemberValueAs(vm, ObjectValue(vm->m_pGlobal.Get()), word.c_str(), reference);
  }

  // Precedence climbing: operators at or below lowest are left in the text for the caller. A
  // terminator is left unread too, and the terminators apply only at this bracket level.
  LExprValue Evaluate(bool reference, const char32_t *terminators, int lowest) {
    if (++depth > MaxSorvathNestingDepth()) return Null();
    struct Leave {
      uint32_t &d;
      ~Leave() { --d; }
    } leave{depth};
    if (!parser.PassSpace()) return Null();
    if (IsTerminator(parser.CurrentChar(), terminators)) return Null();
    LExprValue value;
    const char32_t c = parser.CurrentChar();
    if (c == U'"') {
      LString text;
      if (!ReadQuoted(parser, U'"', text)) return Null();
      value = Adopted(new LStringObj(context.m_pVM->m_pStringClass, std::move(text)));
    } else if (c == U'\'') {
      LString text;
      if (!ReadQuoted(parser, U'\'', text)) return Null();
      // A character literal is a number: its first character after escapes are resolved, or 0 when
      // it is empty.
      value = Primitive(LType::typeUint32, text.GetLength() == 0 ? 0 : text[0]);
    } else if (c >= U'0' && c <= U'9') {
      value = ReadNumber(parser);
      if (value.m_type.m_type > 10) return Null();
    } else {
      LString token;
      parser.NextToken(token);
      const int32_t op = LookUpOperator(token);
      const View s = Symbol(op);
      if (op < 0) {
        if (token.GetLength() == 0) return Null();
        if (token.Text() == U"true") {
          value = Boolean(true);
        } else if (token.Text() == U"false") {
          value = Boolean(false);
        } else if (token.Text() == U"global") {
          value = ObjectValue(context.m_pVM->m_pGlobal.Get());
        } else {
          value = Name(token, reference);
        }
      } else if (s == U"(") {
        // Inside brackets only ")" ends the text, not the caller's terminators, and the level
        // starts over at 1, so weaker operators bind there again.
        value = Evaluate(reference, U")", 1);
        parser.HasNextChars(U")");
      } else if (UnaryPrecedence(s) == 0 || s == U"::" || s == U"++" || s == U"--" ||
                 s == U"sizeof" || s == U"new" || s == U"function") {
        return Null();
      } else {
        // The operand takes in only operators that bind tighter than the prefix one; the loop
        // below then goes on with the result as its left side.
        const LExprValue operand = Evaluate(false, terminators, UnaryPrecedence(s));
        value = ApplyUnaryOperator(operand, op);
      }
    }
    for (;;) {
      if (!parser.PassSpace()) return value;
      // Once the value is null, nothing more is read, so the parser stays where the failure
      // showed.
      if (value.m_type.m_type > 10 && !value.m_pObject) return value;
      if (IsTerminator(parser.CurrentChar(), terminators)) return value;
      const uint64_t saved = parser.m_index;
      LString token;
      parser.NextToken(token);
      const int32_t op = LookUpOperator(token);
      const View s = Symbol(op);
      // A word that is no operator can't follow a finished value, nor can an operator with no
      // binary meaning here.
      if (op < 0 || s == U"~" || s == U"!" || s == U"++" || s == U"--" || s == U"sizeof" ||
          s == U"new" || s == U"function" || s == U";") {
        return Null();
      }
      const int precedence = BinaryPrecedence(op);
      // Giving the operator back lets the outer call read it. Equal precedence also stops, which
      // groups to the left: in "10 - 4 - 3" the right side of the first minus ends at 4, so the
      // result is 6 - 3 = 3.
      if (precedence <= lowest) {
        parser.m_index = saved;
        return value;
      }
      if (s == U".") {
        // The member name is taken as a plain token, not evaluated, so a variable of that name has
        // no effect.
        LString name;
        parser.NextToken(name);
        value = GetMemberValueAs(context.m_pVM, value, name.c_str(), reference);
      } else if (s == U"[") {
        const LExprValue index = Evaluate(false, U"]", 1);
        parser.HasNextChars(U"]");
        const int kind = index.m_type.m_type;
        LObject *object = value.m_type.m_type > 10 ? value.m_pObject.Get() : nullptr;
        if (object == nullptr) return Null();
        // An integer index selects by position and a string selects by name. Other kinds, reals
        // and booleans among them, give null.
        if (IsIntegerKind(kind)) {
          value = Adopted(object->GetElementAt(static_cast<uint64_t>(ExprAsInteger(index))));
        } else if (kind == LType::typeString ||
                   dynamic_cast<LStringObj *>(index.m_pObject.Get()) != nullptr) {
          value = Adopted(object->GetElementAs(ExprAsString(index).c_str()));
        } else {
          return Null();
        }
      } else if (s == U"(" || s == U"?" || s == U":" || s == U"," || s == U"::" ||
                 precedence == 3) {
        return Null();  // calls, conditions, sequences and assignments are not evaluated
      } else {
        // Variables are read as values here, so nothing stands for storage: a pointer is its
        // own value ("p + 1" moves it), and only "*" reads what it points at.
        const LExprValue right = Evaluate(false, terminators, precedence);
        value = ApplyBinaryOperator(value, right, op);
      }
    }
  }
};

}  // namespace

// Returns the table index of the first entry with this symbol, or -1. The symbol alone doesn't
// tell prefix from binary use; Evaluate decides that by where the token stands.
int32_t LookUpOperator(const LString &token) {
  if (token.GetLength() == 0) return -1;
  for (int32_t i = 0; i < kOperatorCount; ++i) {
    if (token.Text() == s_OperatorTable[i].symbol) return i;
  }
  return -1;
}

// Each call starts with its own nesting depth. The parser is left where evaluation stopped, so the
// caller can check for its terminator there.
LExprValue EvaluateExpressionText(LContext &context, LStringParser &parser, bool reference,
                                  const char32_t *terminators, int lowest) {
  Evaluator evaluator{context, parser};
  return evaluator.Evaluate(reference, terminators, lowest);
}

LExprValue ApplyUnaryOperator(const LExprValue &v, int32_t op) {
  const View s = Symbol(op);
  const int kind = v.m_type.m_type;
  if (kind == LType::typeBoolean) return s == U"!" ? Boolean(v.m_value == 0) : Null();
  if (IsIntegerKind(kind)) {
    if (s == U"+") return Primitive(kind, v.m_value);
    // The kind is kept but the word is not cut to its width. For the uint8 literal 2 the word
    // becomes 0xFFFFFFFFFFFFFFFE, which ExprAsInteger reads as -2; masking it to 8 bits would give
    // 254.
    if (s == U"-") return Primitive(kind, 0 - v.m_value);
    if (s == U"~") return Primitive(kind, ~v.m_value);
    if (s == U"!") return Boolean(v.m_value == 0);
    return Null();
  }
  if (IsRealKind(kind)) {
    if (s == U"+") return Primitive(kind, v.m_value);
    // Flips the sign bit of the double. This also turns 0.0 into -0.0, which subtracting from zero
    // would not do.
    if (s == U"-") return Primitive(kind, v.m_value ^ (uint64_t{1} << 63));
    return Null();
  }
  if (IsPointer(v)) {
    if (s == U"!") return Boolean(EffectiveAddress(PointerOf(v)) == 0 && true);
    if (s == U"*") return DereferenceValue(v);
    return Null();
  }
  if (s == U"!") return Boolean(!v.m_pObject);
  return Null();
}

// The left operand's kind picks the rules: two integers are computed as int64, two booleans can
// only be compared, other primitives go through double, and pointers and objects follow. The
// logical operators come first because they accept any kind.
LExprValue ApplyBinaryOperator(const LExprValue &a, const LExprValue &b, int32_t op) {
  const View s = Symbol(op);
  if (s == U"&&") return Boolean(ExprAsBoolean(a) && ExprAsBoolean(b));
  if (s == U"||") return Boolean(ExprAsBoolean(a) || ExprAsBoolean(b));
  const int ka = a.m_type.m_type;
  const int kb = b.m_type.m_type;
  if (IsIntegerKind(ka) && IsIntegerKind(kb)) {
    const int64_t x = ExprAsInteger(a);
    const int64_t y = ExprAsInteger(b);
    const auto ux = static_cast<uint64_t>(x);
    const auto uy = static_cast<uint64_t>(y);
    // Add, subtract and multiply run on the unsigned words, where overflow wraps around. The same
    // sums on int64_t would be undefined behaviour.
    if (s == U"+") return Long(static_cast<int64_t>(ux + uy));
    if (s == U"-") return Long(static_cast<int64_t>(ux - uy));
    if (s == U"*") return Long(static_cast<int64_t>(ux * uy));
    if (s == U"/") {
      if (y == 0) return Null();
      // Dividing the smallest int64 by -1 overflows, which is undefined and traps on some
      // processors. Negating the unsigned word wraps instead and gives the same answer for other
      // values. The remainder below avoids the same case by returning 0.
      return Long(y == -1 ? static_cast<int64_t>(0 - ux) : x / y);
    }
    if (s == U"%") {
      if (y == 0) return Null();
      return Long(y == -1 ? 0 : x % y);
    }
    if (s == U"&") return Long(x & y);
    if (s == U"|") return Long(x | y);
    if (s == U"^") return Long(x ^ y);
    // Both shifts take their count modulo 64.
    if (s == U">>") return Long(x >> (uy & 63));
    // Shifting the unsigned word keeps negative left sides well defined. A count of 65 acts as 1,
    // so 1 << 65 gives 2.
    if (s == U"<<") return Long(static_cast<int64_t>(ux << (uy & 63)));
    if (s == U"==") return Boolean(x == y);
    if (s == U"!=") return Boolean(x != y);
    if (s == U"<=") return Boolean(x <= y);
    if (s == U"<") return Boolean(x < y);
    if (s == U">=") return Boolean(x >= y);
    if (s == U">") return Boolean(x > y);
    return Null();
  }
  if (ka == LType::typeBoolean && kb == LType::typeBoolean) {
    if (s == U"==") return Boolean(a.m_value == b.m_value);
    if (s == U"!=") return Boolean(a.m_value != b.m_value);
    return Null();
  }
  // Reached when at least one side is not an integer, so integers are widened to double and lose
  // exactness past 2^53. Division by zero gives infinity or NaN here, not null as it does for
  // integers.
  if (ka <= 10) {
    const double x = ExprAsDouble(a);
    const double y = ExprAsDouble(b);
    if (s == U"+") return Double(x + y);
    if (s == U"-") return Double(x - y);
    if (s == U"*") return Double(x * y);
    if (s == U"/") return Double(x / y);
    if (s == U"==") return Boolean(x == y);
    if (s == U"!=") return Boolean(x != y);
    if (s == U"<=") return Boolean(x <= y);
    if (s == U"<") return Boolean(x < y);
    if (s == U">=") return Boolean(x >= y);
    if (s == U">") return Boolean(x > y);
    return Null();
  }
  if (IsPointer(a)) {
    LPointerObj *p = PointerOf(a);
    if (s == U"+" || s == U"-") {
      if (p == nullptr) return a;
      // A new pointer is made so that the variable the operand came from keeps its position.
      auto *moved = new LPointerObj(p->GetClass());
      LObjPtr held = LObjPtr::Adopt(moved);
      moved->AssignPointer(*p);
      const uint64_t size = p->GetElementType().GetSizeOf();
      // The count is in elements and the position in bytes: 3 elements of size 4 move it by 12. A
      // negative count wraps as unsigned, and adding it wraps back, so -1 moves 4 bytes down.
      const uint64_t step = static_cast<uint64_t>(ExprAsInteger(b)) * size;
      moved->m_iPos = s == U"+" ? moved->m_iPos + step : moved->m_iPos - step;
      return ObjectValue(moved);
    }
    // Pointers are compared by the address they reach, so two separate pointer objects at the same
    // place are equal.
    const bool same = EffectiveAddress(p) == EffectiveAddress(PointerOf(b));
    if (s == U"==" || s == U"===") return Boolean(same);
    if (s == U"!=" || s == U"!==") return Boolean(!same);
    return Null();
  }
  // Other objects are equal only if they are the same object; their contents are not compared. A
  // primitive on the right counts as null.
  const bool same = a.m_pObject.Get() == (kb > 10 ? b.m_pObject.Get() : nullptr);
  if (s == U"==" || s == U"===") return Boolean(same);
  if (s == U"!=" || s == U"!==") return Boolean(!same);
  return Null();
}

// Finds a variable by name among the scopes that cover the current instruction. Null comes back
// when there is no code, no covering scope or no such name.
LExprValue GetLocalVariableAs(LContext &context, const char32_t *name, bool reference) {
  LCodeBuffer *code = context.m_pCodeBuf;
  if (code == nullptr || name == nullptr) return Null();
  const auto at = static_cast<uint64_t>(context.m_ip);
  for (const LCodeBuffer::LocalScope &scope : code->m_localScopes) {
    // A scope covers first up to but not including end. The first covering scope in the list that
    // knows the name wins, so the list's order decides which of two equal names is seen.
    if (at < scope.first || at >= scope.end || scope.locals == nullptr) continue;
    if (std::shared_ptr<LLocalVar> var = scope.locals->FindVar(name)) {
      return GetFrameVariableAt(context, var->m_type, var->m_iSlot, reference, var->m_storage);
    }
  }
  return Null();
}

LExprValue GetFrameVariableAt(LContext &context, const LType &type, int64_t slot, bool reference,
                              uint32_t storage) {
  const LStackBuffer &stack = *context.m_spStack;
  const int64_t at = stack.m_iFrameBase + slot;
  // The slot is relative to the frame base and may be negative, so the sum is checked against 0
  // first. The cast to unsigned is sound only after that test.
  if (at < 0 || static_cast<uint64_t>(at) >= stack.m_nTop || at >= stack.m_iFrameEnd) return Null();
  const uint64_t word = stack.m_pWords[at];
  const int kind = type.m_type;
  if (HeldInFrame(type)) {
    // The slots are the structure's or array's own bytes, not an object: a pointer over them.
    LClass *cls = context.m_pVM != nullptr ? context.m_pVM->GetPointerClassAs(type) : nullptr;
    if (cls == nullptr) return Null();
    auto *over = new LPointerObj(cls);
    LObjPtr held = LObjPtr::Adopt(over);
    // The position is in bytes and a slot has 8 of them, so slot index 5 in the buffer becomes
    // position 40.
    over->SetPointer(context.m_spStack, static_cast<uint64_t>(at) * 8, UINT64_MAX);
    over->m_iLower = 0;
    return ObjectValue(over);
  }
  if (kind <= 10) {
    (void)reference;  // loaded: the evaluator computes over values
    return Primitive(kind, LContext::s_pfnLoadValue[kind](&stack.m_pWords[at]));
  }
  auto *object = reinterpret_cast<LObject *>(word);
  LExprValue declared;
  // This value carries no object; it exists only so that IsPointer can judge the declared type.
  declared.m_type = type;
  if (IsPointer(declared)) {
    // The slot's pointer may be of any pointer class (a cast changes only the declared type):
    // the value is a pointer of the declared class to the same place.
    auto *source = dynamic_cast<LPointerObj *>(object);
    if (source == nullptr) return Null();
    LClass *cls = type.m_pClass;
    // Without a declared class the machine's general pointer class is used, and the source's own
    // class only when there is no machine.
    if (cls == nullptr) cls = context.m_pVM != nullptr ? context.m_pVM->m_pPointerClass : source->GetClass();
    auto *moved = new LPointerObj(cls);
    LObjPtr held = LObjPtr::Adopt(moved);
    moved->AssignPointer(*source);
    // With storage 3 the second word after the slot is a further offset, added to the copy's
    // position. It is read only if it lies below the stack top.
    if (storage == 3 && static_cast<uint64_t>(at) + 2 < stack.m_nTop) moved->m_iPos += stack.m_pWords[at + 2];
    return ObjectValue(moved);
  }
  return ObjectValue(object);
}

// Tries three sources in order: the object's own element, a class if the object is a namespace,
// then numeric data read by its declared kind. The first that answers wins, so an element hides a
// class of the same name.
LExprValue GetMemberValueAs(LVirtualMachine *, const LExprValue &value, const char32_t *name,
                            bool) {
  LObject *object = value.m_type.m_type > 10 ? value.m_pObject.Get() : nullptr;
  if (object == nullptr || name == nullptr) return Null();
  if (LObject *element = object->GetElementAs(name)) return Adopted(element);
  // A namespace's classes are its members too.
  if (auto *scope = dynamic_cast<LNamespace *>(object)) {
    if (LClass *cls = scope->GetLocalClassAs(name)) return ObjectValue(cls);
  }
  // Data members held in the object's buffer read as their primitive kind.
  const LType type = object->GetElementTypeAs(name);
  if (IsIntegerKind(type.m_type) || type.m_type == LType::typeBoolean) {
    return Primitive(type.m_type, static_cast<uint64_t>(object->GetIntegerAs(name, 0)));
  }
  if (IsRealKind(type.m_type)) {
    // The value is fetched as a double for both real kinds, which keeps the rule that the word of
    // a float holds a double's bits.
    return Primitive(type.m_type, std::bit_cast<uint64_t>(object->GetDoubleAs(name, 0.0)));
  }
  return Null();
}

// Reads through a pointer to an integer, boolean or real. A value that isn't a pointer comes back
// unchanged, and so does a pointer to anything else, such as a structure, because the pointer
// already stands for the place.
LExprValue DereferenceValue(const LExprValue &value) {
  if (!IsPointer(value)) return value;
  LPointerObj *p = PointerOf(value);
  if (p == nullptr) return Null();
  const LType element = p->GetElementType();
  const int kind = element.m_type;
  if (IsIntegerKind(kind) || kind == LType::typeBoolean) {
    return Primitive(kind, static_cast<uint64_t>(p->LoadIntegerAt(0, kind)));
  }
  if (IsRealKind(kind)) return Primitive(kind, std::bit_cast<uint64_t>(p->LoadDoubleAt(0, kind)));
  return value;
}

// Turns a result back into expression text. A null value, or an object that can't be written as an
// expression, becomes "null".
LString ValueToExpression(const LExprValue &value) {
  const int kind = value.m_type.m_type;
  if (kind == LType::typeBoolean) return LString(value.m_value != 0 ? U"true" : U"false");
  if (IsIntegerKind(kind)) {
    LString text;
    FormatIntegerExpression(text, static_cast<int64_t>(value.m_value));
    return text;
  }
  if (IsRealKind(kind)) return LString::NumberOf(0, true, value.GetDouble());
  LObject *object = value.m_pObject.Get();
  if (object == nullptr) return LString(U"null");
  LString text;
  // A pointer held under another pointer class is written as that class reads the place.
  auto *pointer = dynamic_cast<LPointerObj *>(object);
  LClass *declared = value.m_type.m_pClass;
  if (pointer != nullptr && declared != nullptr && declared != pointer->GetClass() &&
      dynamic_cast<LPointerClass *>(declared) != nullptr) {
    // The view is a temporary copy under the declared class, so the pointer held in the value
    // keeps its own class.
    auto *viewed = new LPointerObj(declared);
    LObjPtr held = LObjPtr::Adopt(viewed);
    viewed->AssignPointer(*pointer);
    if (!viewed->ToExpression(text, 0)) return LString(U"null");
    return text;
  }
  if (!object->ToExpression(text, 0)) return LString(U"null");
  return text;
}

// Numbers are true when not zero, NaN included. Pointer and integer objects go by their integer
// value, and any other object is true just by being there, even an empty string.
bool ExprAsBoolean(const LExprValue &v) {
  const int kind = v.m_type.m_type;
  if (kind <= 8) return v.m_value != 0;
  if (IsRealKind(kind)) return v.GetDouble() != 0.0;
  LObject *object = v.m_pObject.Get();
  if (object == nullptr) return false;
  if (dynamic_cast<LPointerObj *>(object) != nullptr || dynamic_cast<LIntegerObj *>(object)) {
    int64_t x = 0;
    return object->AsInteger(x) && x != 0;
  }
  return true;
}

// Integer kinds return their word unchanged, so a uint64 above INT64_MAX comes out negative. A
// null object, or one that has no integer value, gives 0.
int64_t ExprAsInteger(const LExprValue &v) {
  const int kind = v.m_type.m_type;
  if (kind <= 8) return static_cast<int64_t>(v.m_value);
  if (IsRealKind(kind)) return DoubleToInt64(v.GetDouble());
  int64_t x = 0;
  if (LObject *object = v.m_pObject.Get()) {
    if (!object->AsInteger(x)) x = 0;
  }
  return x;
}

double ExprAsDouble(const LExprValue &v) {
  const int kind = v.m_type.m_type;
  if (kind == LType::typeBoolean) return v.m_value != 0 ? 1.0 : 0.0;
  // Uint64 is converted before the signed path below, which would turn its largest value into
  // -1.0. The smaller kinds go through int64 so that negative words keep their sign.
  if (kind == LType::typeUint64) return static_cast<double>(v.m_value);
  if (kind <= 8) return static_cast<double>(static_cast<int64_t>(v.m_value));
  if (IsRealKind(kind)) return v.GetDouble();
  double x = 0;
  if (LObject *object = v.m_pObject.Get()) {
    if (!object->AsDouble(x)) x = 0;
  }
  return x;
}

LString ExprAsString(const LExprValue &v) { return v.ToString(U"null"); }

}  // namespace Sorvath
