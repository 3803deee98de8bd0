// Reading a built-in class's description records into its class object.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_native_class_desc.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_value.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/in_place_natives.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// Message numbers for ReportCompileError: 55 goes with an unknown type name, 72 with a missing
// type or an unclosed "<", 88 with a default or initial value that is no constant.
constexpr int kErrorUndefinedClass = 55;
constexpr int kErrorNoType = 72;
constexpr int kErrorNotConstant = 88;
// Description texts are short; brackets deeper than this are no type of ours.
constexpr int kMaxBracketDepth = 256;

struct ModifierWord {
  const char32_t *word;
  uint32_t bits;
};
constexpr ModifierWord kModifierWords[] = {
    {U"public", LType::modPublic},
    {U"protected", LType::modProtected},
    {U"private", LType::modPrivate},
    {U"static", LType::modStatic},
    {U"abstract", LType::modAbstract},
    {U"const", LType::modConst},
    {U"native", LType::modNative},
    {U"synchronized", LType::modSynchronized},
    {U"fetch_addr", LType::modFetchAddr},
    {U"@override", LType::modOverride},
    {U"@deprecated", LType::modDeprecated},
};

// The dot keeps a class path in one word, and '@' admits words such as @override and @Type.
// Brackets, '*', '=' and ',' end a word.
bool IsWordChar(char32_t c) {
  return c == U'_' || c == U'@' || c == U'.' || (c >= U'0' && c <= U'9') ||
         (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c >= 0x80;
}

// Reads one description text; every read stays inside the text.
class DescReader {
 public:
  // The reader keeps a view, not a copy, so the text must outlive it. A null text reads as an
  // empty one.
  explicit DescReader(const char32_t *text) : m_text(text != nullptr ? text : U"") {}

  void PassSpace() {
    while (m_pos < m_text.size() && (m_text[m_pos] <= 32 || m_text[m_pos] == 0xA0)) ++m_pos;
  }
  bool AtEnd() {
    PassSpace();
    return m_pos >= m_text.size();
  }
  // Answers 0 at the end of the text. Callers pass Take visible characters only, so it never
  // matches there and never steps past the end.
  char32_t Peek() {
    PassSpace();
    return m_pos < m_text.size() ? m_text[m_pos] : 0;
  }
  bool Take(char32_t c) {
    if (Peek() != c) return false;
    ++m_pos;
    return true;
  }
  // The word may be empty, and leading blanks are passed even then; a caller that wants to back
  // out must restore m_pos itself.
  std::u32string Word() {
    PassSpace();
    const size_t start = m_pos;
    while (m_pos < m_text.size() && IsWordChar(m_text[m_pos])) ++m_pos;
    return std::u32string(m_text.substr(start, m_pos - start));
  }
  // The text up to the next ',' outside brackets (not consumed), without surrounding blanks.
  std::u32string UpToComma() {
    PassSpace();
    const size_t start = m_pos;
    // Commas within brackets or quotes do not split: from "Map<String,int> m, int n" the first
    // item is "Map<String,int> m", and a default of ',' stays whole. A closing bracket without an
    // opening one is ignored, so depth never goes below zero.
    int depth = 0;
    char32_t quote = 0;
    for (; m_pos < m_text.size(); ++m_pos) {
      const char32_t c = m_text[m_pos];
      if (quote != 0) {
        // The character after a backslash is skipped, so an escaped quote does not end the quoted
        // part. A backslash at the very end moves m_pos beyond the text, which is why end is
        // clamped below.
        if (c == U'\\') ++m_pos;
        else if (c == quote) quote = 0;
        continue;
      }
      if (c == U'"' || c == U'\'') quote = c;
      else if (c == U'(' || c == U'<' || c == U'[' || c == U'{') ++depth;
      else if ((c == U')' || c == U'>' || c == U']' || c == U'}') && depth > 0) --depth;
      else if (c == U',' && depth == 0) break;
    }
    size_t end = std::min(m_pos, m_text.size());
    while (end > start && m_text[end - 1] <= 32) --end;
    return std::u32string(m_text.substr(start, end - start));
  }
  // Skips a bracketed list whose opening character was just taken.
  bool SkipEnclosed(char32_t open, char32_t close) {
    // Starts at 1 for the bracket the caller took. Nested pairs of the same kind are counted, so
    // in "Array<Array<int>>" the outer list ends at the second ">". On success m_pos stands just
    // after that bracket.
    int depth = 1;
    for (; m_pos < m_text.size(); ++m_pos) {
      if (m_text[m_pos] == open && ++depth > kMaxBracketDepth) return false;
      if (m_text[m_pos] == close && --depth == 0) {
        ++m_pos;
        return true;
      }
    }
    return false;
  }
  size_t m_pos = 0;
  std::u32string_view m_text;
};

// What type names are resolved against: the namespaces in search, in order, then the machine's
// class paths. The machine may be null; pointer and array types then come out without a class.
struct Scope {
  LClass *cls;
  LVirtualMachine *vm;
  std::vector<LNamespace *> search;
};

uint32_t ParseModifiers(DescReader &reader) {
  uint32_t bits = 0;
  for (;;) {
    const size_t saved = reader.m_pos;
    const std::u32string word = reader.Word();
    const ModifierWord *found = nullptr;
    for (const ModifierWord &entry : kModifierWords) {
      if (word == entry.word) found = &entry;
    }
    // The first word that is not in the table goes back to the reader and ends the list. Words are
    // compared whole, so "constant" is not taken for "const".
    if (word.empty() || found == nullptr) {
      reader.m_pos = saved;
      return bits;
    }
    // Bits inside the access mask replace one another instead of mixing, so of two such words the
    // later one counts. The other modifiers add up.
    if ((found->bits & LType::modAccessMask) != 0) bits &= ~static_cast<uint32_t>(LType::modAccessMask);
    bits |= found->bits;
  }
}

uint32_t ParseModifiers(const char32_t *text) {
  DescReader reader(text);
  return ParseModifiers(reader);
}

// An alias wins over a class of the same name within one namespace, and an earlier namespace wins
// over a later one. The type is left untouched when nothing is found.
bool LookUpTypeName(const Scope &scope, const std::u32string &name, LType &type) {
  for (LNamespace *ns : scope.search) {
    if (const LType *alias = ns->GetTypeDefAs(name.c_str())) {
      type = *alias;
      return true;
    }
    if (LClass *cls = ns->FindClassAs(name.c_str())) {
      type = LType(LType::typeObject, 0, cls);
      return true;
    }
  }
  if (scope.vm != nullptr) {
    if (LClass *cls = scope.vm->GetClassPathAs(name.c_str())) {
      type = LType(LType::typeObject, 0, cls);
      return true;
    }
  }
  return false;
}

// Declared ahead because the parsers call each other: a function type holds a return type and
// arguments that are themselves type texts.
LType ParseTypeText(const char32_t *text, const Scope &scope);
void ParseArguments(const char32_t *text, const Scope &scope, LPrototype &prototype);

// A type expression: "const"? name, then "<...>" (the function class of "Function<R(A)>", the
// class itself otherwise), "*" and "[]" suffixes. Reports 72 or 55 and answers false on a text
// that names no type.
bool ParseType(DescReader &reader, const Scope &scope, LType &type) {
  const size_t saved = reader.m_pos;
  uint32_t modifiers = 0;
  std::u32string word = reader.Word();
  if (word == U"const") {
    modifiers = LType::modConst;
    word = reader.Word();
  }
  if (word.empty()) {
    ReportCompileError(kErrorNoType);
    reader.m_pos = saved;
    type = LType();
    return false;
  }
  // Primitive names are tried first, so no alias or class can take their place. The answer
  // typeObject means that the word is no primitive name, and the lookup goes on.
  const int32_t kind = LType::ParsePrimitiveName(word.c_str());
  if (kind != LType::typeObject) {
    type = LType(kind, modifiers);
  } else if (word == U"void") {
    type = LType(LType::typeObject, modifiers);
  } else if (LookUpTypeName(scope, word, type)) {
    // Added to the flags that the alias brought along, so "const" in front of an alias keeps
    // whatever modifiers the alias has.
    type.m_accMod |= modifiers;
  } else {
    ReportCompileError(kErrorUndefinedClass, word.c_str());
    type = LType();
    return false;
  }
  if (reader.Take(U'<')) {
    const size_t open = reader.m_pos;
    if (!reader.SkipEnclosed(U'<', U'>')) {
      ReportCompileError(kErrorNoType);
      return false;
    }
    // "Function<R(A, ...)>" names the function class of that prototype, so a declared result
    // is what the caller's variable expects.
    if (scope.vm != nullptr && type.m_pClass != nullptr && type.m_pClass == scope.vm->m_pFunctionClass) {
      // The text between the brackets: open is just after "<" and m_pos just after ">".
      // "Function<int(String)>" gives "int(String)", which splits into the return type "int" and
      // the arguments "String". The last ")" is the one that counts, so an argument may be a
      // function type with parentheses of its own.
      const std::u32string inner(reader.m_text.substr(open, reader.m_pos - 1 - open));
      const size_t paren = inner.find(U'(');
      const size_t close = inner.rfind(U')');
      if (paren != std::u32string::npos && close != std::u32string::npos && close > paren) {
        auto prototype = std::make_shared<LPrototype>();
        prototype->m_typeReturn = ParseTypeText(inner.substr(0, paren).c_str(), scope);
        ParseArguments(inner.substr(paren + 1, close - paren - 1).c_str(), scope, *prototype);
        // If the machine answers null, the type stays the plain function class found by name.
        if (LClass *cls = scope.vm->GetFunctionClassAs(prototype, nullptr)) {
          type = LType(LType::typeObject, type.m_accMod, cls);
        }
      }
    }
  }
  for (;;) {
    if (reader.Take(U'*')) {
      LClass *pointer = scope.vm != nullptr ? scope.vm->GetPointerClassAs(type) : nullptr;
      // The flags move into the pointed type and the pointer itself has none: "const int*" is a
      // plain pointer to a const int.
      type = LType(LType::typeObject, 0, pointer);
    } else if (reader.Peek() == U'[') {
      const size_t at = reader.m_pos;
      reader.Take(U'[');
      if (!reader.Take(U']')) {
        // A "[" with anything but "]" after it is no array suffix. The reader goes back to the
        // bracket, and the type read so far stands.
        reader.m_pos = at;
        return true;
      }
      // A primitive element has no class to build on, so "int[]" becomes the machine's plain array
      // class, while "String[]" becomes the array class of String. Each further "[]" wraps the
      // class made in the pass before.
      LClass *element = type.m_type == LType::typeObject ? type.m_pClass : nullptr;
      LClass *array = nullptr;
      if (scope.vm != nullptr) {
        array = element != nullptr ? scope.vm->GetArrayClassAs(element) : scope.vm->m_pArrayClass;
      }
      type = LType(LType::typeObject, 0, array);
    } else {
      return true;
    }
  }
}

// ParseType's answer is dropped: an unknown name gives a default LType, and whatever follows the
// type in the text is ignored.
LType ParseTypeText(const char32_t *text, const Scope &scope) {
  DescReader reader(text);
  LType type;
  ParseType(reader, scope, type);
  return type;
}

// A literal default or initial value: null, true, false, a number, a character in single
// quotes or a text in double quotes (without escapes); false for anything else.
bool ParseLiteral(const std::u32string &text, const LType &type, LValue &value, LVirtualMachine *vm) {
  // A character becomes its code point as a 64-bit integer: 'A' gives 65. The text must be exactly
  // three long, so an escape such as '\n' is refused.
  if (text.size() == 3 && text.front() == U'\'' && text.back() == U'\'') {
    value = LValue();
    value.m_type = LType(LType::typeInt64);
    value.SetInt(static_cast<int64_t>(text[1]));
    return true;
  }
  // The first quote or backslash after the opening quote has to be the closing quote. "abc"
  // passes, and so does the empty text "", but a text with an escape or an inner quote does not.
  if (text.size() >= 2 && text.front() == U'"' && text.back() == U'"' && vm != nullptr &&
      vm->m_pStringClass != nullptr && text.find_first_of(U"\\\"", 1) == text.size() - 1) {
    LObjPtr made = LObjPtr::Adopt(new LStringObj(vm->m_pStringClass, text.substr(1, text.size() - 2).c_str()));
    value = LValue(LType(LType::typeObject, 0, vm->m_pStringClass), made.Get());
    return true;
  }
  if (text == U"null") {
    // The null carries the class of the declared type. That class is what tells a null default
    // from the empty value that IsCallableWith takes for no default.
    value = LValue(LType(LType::typeObject, 0, type.m_pClass), nullptr);
    return true;
  }
  if (text == U"true" || text == U"false") {
    value = LValue();
    value.m_type = LType(LType::typeBoolean);
    value.m_value = text == U"true" ? 1 : 0;
    return true;
  }
  const LString literal(text.c_str());
  bool valid = false;
  // Position of the first character after an optional minus sign. For "-0x10" it is 1, hex is true
  // and body is "10", which reads as 16 and is negated further down to -16.
  const size_t digits = !text.empty() && text[0] == U'-' ? 1 : 0;
  const bool hex = text.size() > digits + 2 && text[digits] == U'0' &&
                   (text[digits + 1] == U'x' || text[digits + 1] == U'X');
  const std::u32string_view body = std::u32string_view(text).substr(hex ? digits + 2 : digits);
  // The number readers take a leading part; a default must be a number throughout.
  const char32_t *allowed = hex ? U"0123456789abcdefABCDEF" : U"0123456789.eE+-";
  // A number must start with a digit after its sign: ".5", "+5" and a lone "-" are all refused.
  if (body.empty() || body.find_first_not_of(allowed) != std::u32string_view::npos ||
      !(body[0] >= U'0' && body[0] <= U'9')) {
    return false;
  }
  // The letter e marks a floating-point number only outside hex: "1e3" is read as a double, "0x1e"
  // as the integer 30.
  if (!hex && text.find_first_of(U".eE") != std::u32string::npos) {
    const double number = literal.AsNumber(&valid);
    if (!valid) return false;
    value = LValue();
    value.m_type = LType(LType::typeDouble);
    value.SetDouble(number);
    return true;
  }
  int64_t number = hex ? LString(std::u32string(body).c_str()).AsInteger(&valid, 16)
                       : literal.AsInteger(&valid);
  // Negated as unsigned, because negating the smallest 64-bit integer as signed would overflow.
  if (hex && digits != 0) number = static_cast<int64_t>(0 - static_cast<uint64_t>(number));
  if (!valid) return false;
  value = LValue();
  value.m_type = LType(LType::typeInt64);
  value.SetInt(number);
  return true;
}

// "type name = default, ..."; an empty text is no argument.
void ParseArguments(const char32_t *text, const Scope &scope, LPrototype &prototype) {
  DescReader reader(text);
  size_t index = 0;
  while (!reader.AtEnd()) {
    // Cutting the item out first confines a bad argument to its own text. It still takes its
    // position, with the default type if its name is unknown, so the arguments after it keep
    // theirs.
    const std::u32string item = reader.UpToComma();
    reader.Take(U',');
    DescReader part(item.c_str());
    LType type;
    ParseType(part, scope, type);
    prototype.m_argList.SetArgTypeAt(index, type);
    const std::u32string name = part.Word();
    if (!name.empty()) prototype.m_argList.SetArgNameAt(index, name.c_str());
    // Grown for every argument, with or without "=", so that m_vecDefaults has one entry per
    // position. An entry that is not filled below stays the empty value, which means that the
    // argument is required.
    if (prototype.m_vecDefaults.size() <= index) prototype.m_vecDefaults.resize(index + 1);
    if (part.Take(U'=')) {
      part.PassSpace();
      // Everything up to the end of the item belongs to the default, so trailing words make it
      // fail as a literal instead of being ignored.
      const std::u32string rest(part.m_text.substr(part.m_pos));
      LValue value;
      if (ParseLiteral(rest, type, value, scope.vm)) {
        // A whole-number default takes the argument's integer kind ("int prec = 0", "uint deli
        // = '/'"), which a long would not pass to implicitly.
        if (value.m_type.m_type == LType::typeInt64 && type.IsIntegerKind()) {
          // Only the type tag changes; the stored integer stays as it was read.
          value.m_type = LType(type.m_type);
        }
        prototype.m_vecDefaults[index] = value;
      } else {
        // The argument is kept without a default, so calls must then supply it.
        ReportCompileError(kErrorNotConstant, rest.c_str());
      }
    }
    ++index;
  }
}

std::shared_ptr<LPrototype> MakePrototype(const Scope &scope, const char32_t *modifiers,
                                          const char32_t *result, const char32_t *arguments) {
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_accMod = ParseModifiers(modifiers);
  // A static function has no class to be called on, and its type string then carries no class
  // suffix either.
  prototype->m_pThisClass = (prototype->m_accMod & LType::modStatic) != 0 ? nullptr : scope.cls;
  prototype->m_typeReturn = ParseTypeText(result, scope);
  ParseArguments(arguments, scope, *prototype);
  return prototype;
}

LObjPtr MakeFunction(const Scope &scope, const LNativeFuncDesc &record) {
  auto prototype = MakePrototype(scope, record.pwszModifiers, record.pwszReturnType,
                                 record.pwszArguments);
  // Has to come before the prototype is moved into the function object, since the pointer is null
  // after that.
  if (record.pwszComment != nullptr) prototype->m_pComment = scope.cls->MakeComment(record.pwszComment);
  LClass *functionClass = scope.vm != nullptr ? scope.vm->m_pFunctionClass : nullptr;
  auto *function = new LFunctionObj(functionClass, std::move(prototype));
  if (record.pfnNative != nullptr) function->m_pfnNative = record.pfnNative;
  function->m_pfnInPlace = InPlaceNativeOf(record.pfnNative);
  function->m_bConstCall = record.bPure;
  function->m_name = LString(record.pwszName);
  function->m_name.OnModified();
  // The new object's first reference passes to the caller's LObjPtr; the raw pointers taken from
  // it are valid only as long as some reference is held.
  return LObjPtr::Adopt(function);
}

// Some records name the argument types of the function they override separately from their own.
// Null means that the record names none.
std::shared_ptr<LPrototype> MatchPrototype(const Scope &scope, const LNativeFuncDesc &record) {
  if (record.pwszVirtualArguments == nullptr) return nullptr;
  return MakePrototype(scope, record.pwszModifiers, record.pwszReturnType,
                       record.pwszVirtualArguments);
}

// Decides where a member lives: data types get bytes in the class's layout, everything else is
// held as an object. Structures and data arrays count as data whether they come as a bare kind or
// as a class of that family.
bool IsDataType(const LType &type) {
  if (type.m_type < LType::typeObject || type.m_type == LType::typeDataArray ||
      type.m_type == LType::typeStructure) {
    return true;
  }
  if (type.m_type != LType::typeObject || type.m_pClass == nullptr) return false;
  const int family = type.m_pClass->GetFamily();
  return family == LType::typeStructure || family == LType::typeDataArray;
}

// Converts an initial value to the member's kind, as a primitive store does.
LValue ConvertedInitial(const LValue &value, int32_t kind) {
  // Numbers and Booleans convert directly, so true becomes 1 or 1.0. Any other source is asked
  // through its object; a null object, or one that has no such number, gives zero.
  LValue out;
  out.m_type = LType(kind);
  const int32_t source = value.m_type.m_type;
  const bool floating = kind == LType::typeFloat || kind == LType::typeDouble;
  LObject *object = value.m_pObject.Get();
  if (floating) {
    double d = 0.0;
    if (source >= LType::typeInt8 && source <= LType::typeUint64) d = static_cast<double>(value.GetInt());
    else if (source == LType::typeFloat || source == LType::typeDouble) d = value.GetDouble();
    else if (source == LType::typeBoolean) d = (value.m_value & 0xFF) != 0 ? 1.0 : 0.0;
    else if (object == nullptr || !object->AsDouble(d)) d = 0.0;
    out.SetDouble(d);
    return out;
  }
  int64_t v = 0;
  if (source >= LType::typeInt8 && source <= LType::typeUint64) v = value.GetInt();
  else if (source == LType::typeFloat || source == LType::typeDouble) v = value.AsInteger(0);
  else if (source == LType::typeBoolean) v = (value.m_value & 0xFF) != 0 ? 1 : 0;
  else if (object == nullptr || !object->AsInteger(v)) v = 0;
  out.SetInt(v);
  return out;
}

// Makes a context the thread's current one while an initial value is compiled, when none is:
// constant operators run in one. The previous one returns on every path.
class FoldingContext {
 public:
  explicit FoldingContext(LVirtualMachine *vm) : m_saved(LContext::t_pCurrent) {
    // An existing context is used as it is. Without a machine none is made, which is how the
    // importer asks for no context when no record has an initial text.
    if (m_saved == nullptr && vm != nullptr) {
      m_own = std::make_unique<LContext>(vm, 256);
      LContext::t_pCurrent = m_own.get();
    }
  }
  // The body runs before m_own is destroyed, so the thread's pointer never refers to a context
  // that is already gone.
  ~FoldingContext() { LContext::t_pCurrent = m_saved; }
  FoldingContext(const FoldingContext &) = delete;
  FoldingContext &operator=(const FoldingContext &) = delete;

 private:
  LContext *m_saved;
  std::unique_ptr<LContext> m_own;
};

void StoreDataInitial(const Scope &scope, LCompiler &compiler, LArrangementBuffer &layout,
                      const char32_t *name, const LNativeVarDesc &record) {
  LArrangement::Desc desc;
  // The layout decides the member's offset, size and type, so the member must have been added
  // before this call; a name the layout does not know stores nothing.
  if (!layout.GetDescAs(name, desc)) return;
  std::shared_ptr<LArrayBufStorage> buffer = layout.GetBuffer();
  if (record.pwszInitText != nullptr) {
    // The compiler's data initialiser: an expression, "{...}" for a structure, "[...]" for a
    // data array, written into the member's bytes and nowhere else.
    LStringParser source(record.pwszInitText);
    // The window begins at the member and ends where it ends: a member of 4 bytes at offset 8 gets
    // the bytes from 8 up to, but not including, 12.
    const LCompiler::DataWindow window{buffer, desc.offset, desc.offset, desc.offset + desc.size};
    // One compiler serves every variable of a description. Clearing the error before and after
    // keeps a bad initial text from spoiling the next one.
    compiler.m_nPendingError = 0;
    compiler.ParseConstantData(source, desc.type, window, scope.search, nullptr);
    compiler.m_nPendingError = 0;
    return;
  }
  // A structure or data array given only a value keeps the zero bytes of its buffer.
  if (record.pInitValue == nullptr || !desc.type.IsPrimitive()) return;
  LClass *pointerClass = scope.vm != nullptr ? scope.vm->GetPointerClassAs(desc.type) : nullptr;
  LObjPtr pointer = LObjPtr::Adopt(new LPointerObj(pointerClass));
  auto *p = static_cast<LPointerObj *>(pointer.Get());
  // The pointer covers the member's bytes alone, so offset 0 in the store below is the start of
  // the member and not of the buffer.
  p->SetPointer(buffer, desc.offset, desc.size);
  // Converted first because the value may be of another kind than the member, such as an integer
  // given for a double.
  const LValue converted = ConvertedInitial(*record.pInitValue, desc.type.m_type);
  if (!p->StoreValueAs(0, desc.type, converted)) {
    ThrowExceptionInCurrent(U"ポインタが有効なバッファの範囲外です", U"PointerOutOfBoundsException");
  }
}

// An object member's initial text: an expression converted to the member's type, whose
// constant object is the value; null, with error 88, when it is not constant.
LObjPtr EvaluateObjectInitial(const Scope &scope, LCompiler &compiler, const LType &type,
                              const char32_t *text) {
  LStringParser source(text);
  compiler.m_nPendingError = 0;
  std::shared_ptr<LExprValue> value = compiler.ParseExpression(source, &scope.search, U"", 1);
  if (value && compiler.m_nPendingError == 0) {
    // A reference is loaded to its value before the cast to the member's type. Both steps may
    // fail, which is why the pointer and the pending error are tested again below.
    value = compiler.LoadReferenceValue(std::move(value));
    value = compiler.EvaluateOperand(compiler.CastExprTo(std::move(value), type, false));
  }
  // Taken before the pending error is cleared, since the answer depends on it.
  const bool constant = value && compiler.m_nPendingError == 0 && value->IsConstExpr();
  compiler.m_nPendingError = 0;
  if (!constant) {
    ReportCompileError(kErrorNotConstant, text);
    return LObjPtr();
  }
  return value->m_pObject;
}

// Resolves a record's type, then takes one of two ways. Data goes into the static or the instance
// layout and has its bytes written there; an object is declared in the class when static, or
// becomes an element of the prototype when not.
void ImportVariable(const Scope &scope, LCompiler &compiler, const LNativeVarDesc &record) {
  LClass *cls = scope.cls;
  const uint32_t modifiers = ParseModifiers(record.pwszModifiers);
  LType type = ParseTypeText(record.pwszType, scope);
  if (record.pwszComment != nullptr) type.m_pComment = cls->MakeComment(record.pwszComment);
  // Modifiers come from two texts, the record's own and a "const" in its type; both end up in the
  // member's type.
  type.m_accMod |= modifiers;
  if (IsDataType(type)) {
    LArrangementBuffer &layout = (modifiers & LType::modStatic) != 0 ? cls->m_arrangeStatic
                                                                     : cls->m_arrange;
    layout.AddMember(record.pwszName, type, 1);
    StoreDataInitial(scope, compiler, layout, record.pwszName, record);
    return;
  }
  LObjPtr value;
  if (record.pwszInitText != nullptr) {
    value = EvaluateObjectInitial(scope, compiler, type, record.pwszInitText);
  } else if (record.pInitValue != nullptr && record.pInitValue->m_type.m_type >= LType::typeObject) {
    // Reached only for an initial value of an object kind. A primitive value given for an object
    // member is passed over, and the member starts as null.
    value = record.pInitValue->m_pObject;
  }
  if ((modifiers & LType::modStatic) != 0) {
    cls->DeclareObjectAs(record.pwszName, type, value);
  } else if (cls->m_pPrototype) {
    LObject *held = value.Get();
    // The element gets a reference of its own, because value releases its one on return. The
    // temporary LObjPtr takes over what SetElementAs hands back and releases it at once.
    if (held != nullptr) held->AddRef();
    LObjPtr::Adopt(cls->m_pPrototype->SetElementAs(record.pwszName, held));
    cls->m_pPrototype->SetElementTypeAs(record.pwszName, type);
  }
}

void ImportOperator(const Scope &scope, const LNativeOperatorDesc &record) {
  const LType result = ParseTypeText(record.pwszResultType, scope);
  const LType right = ParseTypeText(record.pwszRightType, scope);
  // The key is the right operand's type by which an operator already in the class is found; a
  // record without one uses the right type it declares.
  const LType key = record.pwszReplaceKey != nullptr ? ParseTypeText(record.pwszReplaceKey, scope)
                                                     : right;
  const int32_t op = LCompiler::t_pCurrent != nullptr
                         ? LCompiler::t_pCurrent->FindOperatorIndex(record.pwszOperator)
                         : FindOperatorIndex(record.pwszOperator);
  scope.cls->AddBinaryOperator(op, result, right,
                               record.pfnNative, 0, record.bConstant != 0, record.bKeeps != 0,
                               record.pwszComment, &key);
}

// A class without a machine of its own falls back to the current one, which may be null too; the
// type parsers allow for that.
LVirtualMachine *MachineOfClass(LClass *cls) {
  if (cls->m_pVM != nullptr) return cls->m_pVM;
  return LVirtualMachine::GetCurrent();
}

}  // namespace

void LClass::ImportNativeClassDesc(LClass *cls, const LNativeClassDesc *desc,
                                   const std::vector<LNamespace *> *extra) {
  if (cls == nullptr || desc == nullptr) return;
  // The class itself is searched first, so its own aliases and classes win over the extra
  // namespaces and over the machine's class paths.
  Scope scope{cls, MachineOfClass(cls), {cls}};
  if (extra != nullptr) {
    for (LNamespace *ns : *extra) {
      // A namespace listed twice, or the class given again as an extra, is searched once, at its
      // first place.
      if (ns != nullptr && std::find(scope.search.begin(), scope.search.end(), ns) == scope.search.end()) {
        scope.search.push_back(ns);
      }
    }
  }
  // Parse problems of the description go to a compiler of its own, whose lines nobody reads.
  LCompiler compiler(scope.vm, nullptr);
  const LCurrentCompiler current(&compiler);
  if (desc->pwszComment != nullptr) cls->SetComment(desc->pwszComment);
  {
    // One context for every initial text of the description, made only when there is one.
    bool texts = false;
    // Record lists end at an entry whose name is null, and a null list counts as empty. The same
    // holds for the function and operator lists below.
    for (const LNativeVarDesc *v = desc->pVariables; v != nullptr && v->pwszName != nullptr; ++v) {
      texts = texts || v->pwszInitText != nullptr;
    }
    const FoldingContext folding(texts ? scope.vm : nullptr);
    for (const LNativeVarDesc *v = desc->pVariables; v != nullptr && v->pwszName != nullptr; ++v) {
      ImportVariable(scope, compiler, *v);
    }
  }
  for (const LNativeFuncDesc *f = desc->pFunctions; f != nullptr && f->pwszName != nullptr; ++f) {
    LObjPtr function = MakeFunction(scope, *f);
    auto *made = static_cast<LFunctionObj *>(function.Get());
    const auto match = MatchPrototype(scope, *f);
    // The slot to override is matched by the virtual signature when the record has one, else by
    // the function's own. The prototype that the function keeps is its own in both cases.
    cls->m_vtable.OverrideFunction(f->pwszName, made,
                                   match != nullptr ? match.get() : made->m_spPrototype.get(),
                                   false);
  }
  for (const LNativeFuncDesc *f = desc->pStaticFunctions; f != nullptr && f->pwszName != nullptr;
       ++f) {
    // Static functions are added by name and not through the virtual table; a virtual signature in
    // such a record is not read.
    LObjPtr function = MakeFunction(scope, *f);
    cls->AddFunctionAs(f->pwszName, static_cast<LFunctionObj *>(function.Get()));
  }
  for (const LNativeOperatorDesc *o = desc->pOperators; o != nullptr && o->pwszOperator != nullptr;
       ++o) {
    ImportOperator(scope, *o);
  }
}

void LClass::ImportNativeFunctions(LClass *cls, const LNativeFuncDesc *records) {
  if (cls == nullptr) return;
  // No extra namespaces here: names in these records resolve in the class or through the machine.
  Scope scope{cls, MachineOfClass(cls), {cls}};
  LCompiler compiler(scope.vm, nullptr);
  const LCurrentCompiler current(&compiler);
  for (const LNativeFuncDesc *f = records; f != nullptr && f->pwszName != nullptr; ++f) {
    // Null is passed on as it is when the record has no virtual signature, without the fallback
    // used for a class description.
    const auto match = MatchPrototype(scope, *f);
    LObjPtr function = MakeFunction(scope, *f);
    OverrideVirtualFunction(cls, f->pwszName, static_cast<LFunctionObj *>(function.Get()),
                            match.get());
  }
}

// The class joins the list only after its base has been added, so an exception from that step
// leaves the list as it was.
void LClass::AddSuperClassToList(LClass *cls, LClass *base, std::vector<LClass *> &list) {
  cls->AddSuperClass(base);
  list.push_back(cls);
}

}  // namespace Sorvath
