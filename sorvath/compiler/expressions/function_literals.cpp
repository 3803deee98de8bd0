/*
 * Turns a function literal met inside an expression into code that yields a closure object. The
 * optional capture list is read first, then the arguments, an optional class for this and the
 * return type, which together fill a prototype. The body is compiled into a code buffer of its own
 * while the enclosing statement is still in progress, so the compiler's statement state is saved
 * around it. The enclosing code then clones the compiled function and, when there are captures,
 * calls a constructor on the clone to store them. Failing paths yield a void value.
 */
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_code_buffer.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kSyntax = 31;
constexpr uint32_t kUndefinedClass = 55;
constexpr uint32_t kUndefinedSymbol = 56;
constexpr uint32_t kParenthesis = 60;
constexpr uint32_t kBrace = 62;
constexpr uint32_t kCaptureNotASymbol = 96;
constexpr uint32_t kNoConstructorFits = 100;
constexpr uint32_t kNoArguments = 103;
constexpr uint32_t kNoImplementation = 105;

std::shared_ptr<LExprValue> NullObject() { return LExprValue::MakeVoid(); }

}  // namespace

// Expects the opening bracket to be consumed already. Names and values grow in step, so index i of
// one belongs to index i of the other. For [a, b] the loop runs twice and returns true with the
// source behind the closing bracket. When it returns false, the vectors may still hold captures
// read before the error.
bool LCompiler::ParseCaptureList(LStringParser &source, std::vector<LString> &names,
                                 std::vector<std::shared_ptr<LExprValue>> &values,
                                 const std::vector<LNamespace *> *extra) {
  if (source.CheckNextChars(U"]") != 0) {
    source.SkipIndex(1);
    return true;
  }
  for (;;) {
    LString name;
    if (source.NextToken(name) != LStringParser::tokenWord) {
      OnError(kSyntax, name.c_str(), nullptr);
      break;
    }
    auto value = GetSymbolAs(name.c_str(), extra);
    if (!value) {
      OnError(kUndefinedSymbol, name.c_str(), nullptr);
      break;
    }
    names.push_back(name);
    values.push_back(LoadReferenceValue(std::move(value)));
    if (m_nPendingError != 0) break;
    // After a comma another name must follow, so [a,] ends in the syntax error above.
    if (source.CheckNextChars(U",") != 0) {
      source.SkipIndex(1);
      continue;
    }
    if (source.CheckNextChars(U"]") != 0) {
      source.SkipIndex(1);
      return true;
    }
    OnError(kCaptureNotASymbol, nullptr, nullptr);
    break;
  }
  // Recovery looks for the closing bracket but gives up at a brace or semicolon, so a missing
  // bracket does not swallow the statements that follow.
  source.PassToChars(U"]", U"};");
  if (source.CurrentChar() == U']') source.SkipIndex(1);
  return false;
}

std::shared_ptr<LExprValue> LCompiler::CompileFunctionLiteralBody(
    LStringParser &source, const std::shared_ptr<LPrototype> &declared, const std::vector<LString> &names,
    std::vector<std::shared_ptr<LExprValue>> values, const std::vector<LNamespace *> *extra) {
  if (m_pVM == nullptr) return NullObject();
  LClass *declaredClass = m_pVM->GetFunctionClassAs(declared, nullptr);
  // The captures go into a copy, which leaves the declared prototype as the plain signature whose
  // class was looked up above.
  auto body = std::make_shared<LPrototype>(*declared);
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    body->m_captureList.SetArgTypeAt(i, values[i] ? values[i]->m_type : LType());
    body->m_captureList.SetArgNameAt(i, names[i].c_str());
  }
  if (source.CheckNextChars(U"{") == 0) {
    OnError(kNoImplementation, U"function", nullptr);
    return NullObject();
  }
  // The closure is made by an instruction in the enclosing code, so without a code buffer there
  // the literal is refused as not constant.
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    source.PassStatement();
    return NullObject();
  }
  source.SkipIndex(1);
  auto code = std::make_shared<LCodeBuffer>();
  body->m_spCode = code;
  std::vector<LNamespace *> list;
  CollectUsingNamespaces(list, extra);

  // The body is a function of its own, compiled here in the middle of the enclosing statement.
  const uint64_t savedStatement = m_iStatementSource;
  const uint32_t savedPending = m_nPendingError;
  const uint32_t savedDepth = m_nStatementDepth;
  const uint32_t savedExpression = m_nExpressionDepth;
  // The body counts its statement depth from zero, independent of the nesting around the literal.
  m_nStatementDepth = 0;
  auto context = CreateFunctionContext(body, code, U"function", nestFunction);
  bool failed = false;
  while (source.SkipSpace() && source.CurrentChar() != U'}') {
    const uint64_t before = source.m_index;
    ParseStatement(source, &list);
    // The pending error is cleared after each statement so that the rest of the body is still
    // compiled and its errors reported; failed remembers that one occurred.
    failed = failed || m_nPendingError != 0;
    m_nPendingError = 0;
    // A statement that consumed nothing would be parsed again forever, so one character is dropped
    // to force progress.
    if (source.m_index == before) source.SkipIndex(1);
  }
  // The body's context is closed before anything is emitted for the closure, because opCloneObject
  // belongs to the enclosing function's code.
  FinishFunctionContext(context);
  m_iStatementSource = savedStatement;
  m_nPendingError = savedPending;
  m_nStatementDepth = savedDepth;
  m_nExpressionDepth = savedExpression;
  if (source.CheckNextChars(U"}") == 0) {
    OnError(kBrace, nullptr, nullptr);
    source.PassToChars(U"}", nullptr);
    if (source.CurrentChar() == U'}') source.SkipIndex(1);
    return NullObject();
  }
  source.SkipIndex(1);
  // The body's errors were reported in it: the literal stands for nothing.
  if (failed) return NullObject();

  LClass *closureClass = m_pVM->GetFunctionClassAs(body, declaredClass);
  if (closureClass == nullptr) return NullObject();
  // Every evaluation makes a closure of its own: a copy of the compiled function.
  LObjPtr function = LObjPtr::Adopt(new LFunctionObj(closureClass, body));
  static_cast<LFunctionObj *>(function.Get())->m_name = LString(U"function");
  // The instruction carries the function's address as a bare integer, which owns nothing. The code
  // buffer therefore holds the object, since the local pointer lets go when this method returns.
  m_spContext->m_spCode->HoldObject(function.Get());
  const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(function.Get()));
  auto closure = MakePooled<LExprValue>();
  closure->m_type = LType(LType::typeObject, 0, closureClass);
  if (!AddCode(opCloneObject, 0, 0, 0, 0, &address)) return closure;
  PushStack(closure);
  RegisterObjectEntry(closure);
  if (values.empty()) return closure;
  const std::vector<LType> types = GetArgumentTypes(values);
  // The captured values are stored by a constructor of the closure class, chosen by their types in
  // the order they were written.
  LFunctionObj *constructor = FindConstructor(closureClass, types);
  if (constructor == nullptr) {
    OnError(kNoConstructorFits, closureClass->GetFullName().c_str(), body->m_captureList.GetArgListString().c_str());
    return NullObject();
  }
  // The constructor's result is dropped at once; the closure it was called on is the value of the
  // literal.
  auto result = CallFunctionObject(closure, constructor, std::move(values));
  result.reset();
  return closure;
}

// Accepts, in this order, [captures] (arguments) const Class : type { body }. The captures, the
// class with its const, and the type may be left out.
std::shared_ptr<LExprValue> LCompiler::ParseFunctionLiteral(LStringParser &source,
                                                            const std::vector<LNamespace *> *extra) {
  std::vector<LString> names;
  std::vector<std::shared_ptr<LExprValue>> values;
  if (source.CheckNextChars(U"[") != 0) {
    source.SkipIndex(1);
    if (!ParseCaptureList(source, names, values, extra)) return NullObject();
  }
  auto prototype = std::make_shared<LPrototype>();
  // This stands when no return type is written after a colon.
  prototype->m_typeReturn = LType(LType::typeObject);
  if (source.CheckNextChars(U"(") == 0) {
    OnError(kNoArguments, U"function", nullptr);
    return NullObject();
  }
  source.SkipIndex(1);
  ParseArgumentList(source, *prototype, extra, U")};");
  if (m_nPendingError != 0) {
    source.PassToChars(U")};", nullptr);
    return NullObject();
  }
  if (source.CheckNextChars(U")") == 0) {
    OnError(kParenthesis, nullptr, nullptr);
    return NullObject();
  }
  source.SkipIndex(1);
  const bool constant = source.HasNextToken(U"const");
  // Taken after const has been read, so going back here when no class name follows leaves const
  // consumed and its flag still set.
  const uint64_t beforeClass = source.m_index;
  LString word;
  if (source.SkipSpace() && source.CurrentChar() != U'{' && source.CurrentChar() != U':' &&
      source.NextToken(word) == LStringParser::tokenWord) {
    auto named = GetSymbolAs(word.c_str(), extra);
    LClass *cls = nullptr;
    if (named && named->m_exprForm == LExprValue::exprNamespace) cls = dynamic_cast<LClass *>(named->m_pNamespace.Get());
    if (cls == nullptr) {
      OnError(kUndefinedClass, word.c_str(), nullptr);
      return NullObject();
    }
    prototype->m_pThisClass = cls;
    if (constant) prototype->m_accMod |= LType::modConst;
  } else {
    source.m_index = beforeClass;
    // The const is stored together with the class of this, so it is refused when no class was
    // named.
    if (constant) {
      OnError(kSyntax, U"function()const", nullptr);
      return NullObject();
    }
  }
  if (source.CheckNextChars(U":") != 0) {
    source.SkipIndex(1);
    LType result;
    if (!ParseTypeInExpression(source, result, true, extra, true)) return NullObject();
    prototype->m_typeReturn = result;
  }
  return CompileFunctionLiteralBody(source, prototype, names, std::move(values), extra);
}

}  // namespace Sorvath
