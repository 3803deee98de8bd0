/*
 * Lets scripts build, extend and release other virtual machines, compile text into functions, and
 * turn objects into text and constant expressions into objects. Methods with arguments read them
 * in order through LArgumentReader, the machine first for instance functions, and leave results on
 * the context. Code made by CompileAsFunction uses the target machine's classes while the function
 * object is of the caller's, so the code carries a hold on the target that method_release
 * respects. Compiles and includes share a nesting limit per thread, and their messages go to an
 * optional StringBuf.
 */
#include "sorvath/stdlib/machine/l_sorvath_class.h"

#include <algorithm>
#include <memory>
#include <string>

#include "sorvath/classes/l_native_class_desc.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/stdlib/console/console_device.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_code_buffer.h"
#include "sorvath/vm/expression_text_evaluator.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// Holds a machine for code compiled into it and counts the hold, so that the machine's
// release waits for the code.
class OutsideCodeHold : public Object {
 public:
  explicit OutsideCodeHold(LVirtualMachine *machine) : m_machine(machine) {
    machine->AddRef();
    machine->m_nOutsideCodeHolds.fetch_add(1);
  }
  ~OutsideCodeHold() override {
    // The count drops while the machine is certainly alive; releasing the reference comes last
    // because it may destroy the machine.
    m_machine->m_nOutsideCodeHolds.fetch_sub(1);
    LObject *held = m_machine;
    LObject::ReleaseRef(&held);
  }
  OutsideCodeHold(const OutsideCodeHold &) = delete;
  OutsideCodeHold &operator=(const OutsideCodeHold &) = delete;

 private:
  LVirtualMachine *m_machine;
};

constexpr const char32_t *kNullMessage = U"null ポインタを参照しています";
constexpr const char32_t *kNullException = U"NullPointerException";
// Machines that include or compile into themselves from their own scripts would otherwise nest
// without end on one thread.
constexpr int kMaxNesting = 16;
constexpr const char32_t *kTooDeep = U"コンパイルの入れ子が深すぎます\n";

// Kept per thread because the nesting it limits uses up that thread's stack.
thread_local int t_nNesting = 0;

// The all-null entry that ends a function table.
constexpr LNativeFuncDesc kEndFunc{nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr};

// These functions get the machine as their first argument, which This reads; those in
// kSorvathStatics start at their declared arguments. The argument list in a row must keep the
// order in which its method reads them.
const LNativeFuncDesc kSorvathFunctions[] = {
    {U"<init>", &LSorvathClass::method_init, 0, U"public", U"void", U"Sorvath ref = null",
     U"仮想マシンを構築します。\n別の仮想マシンとは互いに干渉しません。\nref を指定すると ref のクラスを共有するため、グローバル変数やクラスの静的メンバも ref と共有されます。ref の主な利点は構築が高速なことです。", nullptr},
    {U"release", &LSorvathClass::method_release, 0, U"public", U"void", U"", U"全てのスレッドを終了し、全てのオブジェクトを解放します。", nullptr},
    {U"includeScript", &LSorvathClass::method_includeScript, 0, U"public", U"int", U"String file, StringBuf errmsg = null", U"スクリプトファイルを追加します。\nエラー数を返します。", nullptr},
    {U"compileAsInteger", &LSorvathClass::method_compileAsInteger, 0, U"public const", U"Function<long()>", U"String expr, StringBuf errmsg = null", U"式を long を返す関数としてコンパイルします。\n呼び出し元以外の仮想マシンのオブジェクトはクラス互換ではありません。", nullptr},
    {U"compileAsNumber", &LSorvathClass::method_compileAsNumber, 0, U"public const", U"Function<double()>", U"String expr, StringBuf errmsg = null", U"式を double を返す関数としてコンパイルします。", nullptr},
    {U"compileAsObject", &LSorvathClass::method_compileAsObject, 0, U"public const", U"Function<Object()>", U"String expr, StringBuf errmsg = null", U"式を Object を返す関数としてコンパイルします。", nullptr},
    {U"compileAsVoid", &LSorvathClass::method_compileAsVoid, 0, U"public const", U"Function<void()>", U"String statement, StringBuf errmsg = null", U"文を返り値のない関数としてコンパイルします。", nullptr},
    kEndFunc,
};

const LNativeFuncDesc kSorvathStatics[] = {
    {U"getCurrent", &LSorvathClass::method_getCurrent, 0, U"public static", U"Sorvath", U"", U"呼び出し元を実行している仮想マシンを取得します。", nullptr},
    {U"express", &LSorvathClass::method_express, 0, U"public static", U"String", U"Object obj, ulong flags = 0", U"オブジェクトを式表現の文字列に変換します。", nullptr},
    {U"evalConstExpr", &LSorvathClass::method_evalConstExpr, 0, U"public static", U"Object", U"String expr", U"定数式を評価します。\n数値は Integer か Double になります。", nullptr},
    {U"traceLocalVars", &LSorvathClass::method_traceLocalVars, 0, U"public static", U"void", U"", U"実行中の関数のローカル変数を標準出力へ出力します。", nullptr},
    kEndFunc,
};

// Scripts pass this value as the flags of express, which hands them on to ToExpression.
const LNativeVarDesc kSorvathVariables[] = {
    {U"expressJSON", U"public static const", U"uint64", U"1", nullptr, U"express で JSON 互換を優先します。"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

const LNativeClassDesc kSorvathDesc{kSorvathFunctions, kSorvathStatics, kSorvathVariables, nullptr,
                                    U"Sorvath 仮想マシンのクラスです。"};

// A compiler whose messages go into a script's StringBuf, or nowhere.
class MessageCompiler : public LCompiler {
 public:
  MessageCompiler(LVirtualMachine *vm, LStringParser *source, LStringBufObj *receiver)
      : LCompiler(vm, source), m_pReceiver(receiver) {}
  // Adds the line after whatever the buffer already holds, so messages of several compiles pile up
  // in one StringBuf. Without a receiver the text is dropped, but the error count still tells of
  // the failure.
  void OnOutput(const LString &line) override {
    if (m_pReceiver == nullptr) return;
    LString text = m_pReceiver->CopyText();
    text.Append(line);
    m_pReceiver->SetText(std::move(text));
  }

 private:
  // Borrowed: the calling method keeps the object in an LObjPtr declared before the compiler, so
  // it outlives it.
  LStringBufObj *m_pReceiver;
};

// Counts one level for as long as the object lives, on every way out of the scope. TooDeep is
// asked before one is made: with 15 levels active a sixteenth may start, with 16 the next is
// refused.
class Nesting {
 public:
  Nesting() { ++t_nNesting; }
  ~Nesting() { --t_nNesting; }
  Nesting(const Nesting &) = delete;
  Nesting &operator=(const Nesting &) = delete;
  static bool TooDeep() { return t_nNesting >= kMaxNesting; }
};

// Gives messages raised before there is a compiler to send them.
void Report(LStringBufObj *receiver, const char32_t *line) {
  if (receiver == nullptr) return;
  LString text = receiver->CopyText();
  text.Append(LString(line));
  receiver->SetText(std::move(text));
}

// Must be the first read from args. When the argument is null or no machine, the exception is set
// on the context and null returned, so the caller has to return at once. The held pointer keeps
// the machine alive while the method works on it.
LVirtualMachine *This(LContext &context, LArgumentReader &args, LObjPtr &held) {
  held = args.NextObject();
  auto *vm = dynamic_cast<LVirtualMachine *>(held.Get());
  if (vm == nullptr) context.ThrowException(kNullMessage, kNullException);
  return vm;
}

// Reads the next argument, so it is called only after the ones before it were taken. Null, or an
// object of another class, means that no messages are wanted.
LStringBufObj *Receiver(LArgumentReader &args, LObjPtr &held) {
  held = args.NextObject();
  return dynamic_cast<LStringBufObj *>(held.Get());
}

// An object result is compiled as the target's Object and typed as the caller's, so the code
// takes the target's values and the caller holds a function of its own class.
void CompileAsFunction(LContext &context, LType result) {
  LArgumentReader args(context);
  LObjPtr self;
  LVirtualMachine *target = This(context, args, self);
  if (target == nullptr) return;
  const LString text = args.NextString();
  LObjPtr receiverHeld;
  LStringBufObj *receiver = Receiver(args, receiverHeld);
  // Set ahead of the checks, so every early return below leaves null as the script's result.
  context.SetResultObject(nullptr);
  if (Nesting::TooDeep()) {
    Report(receiver, kTooDeep);
    return;
  }
  const Nesting nesting;
  // An object type with a class asks for an Object; one without a class is the form
  // method_compileAsVoid uses for no value.
  const bool objectResult = result.m_type == LType::typeObject && result.m_pClass != nullptr;
  if (objectResult) result.m_pClass = target->m_pObjectClass;
  LString body;
  // Without a return value the text is compiled as statements just as it is. Otherwise it becomes
  // a return statement: "1+2" turns into "return 1+2 ;".
  if (result.m_type == LType::typeObject && result.m_pClass == nullptr) {
    body = text;
  } else {
    body = LString(U"return ");
    body.Append(text);
    body.Append(LString(U" ;"));
  }
  LSourceFile source(body);
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_typeReturn = result;
  auto code = std::make_shared<LCodeBuffer>();
  MessageCompiler compiler(target, &source, receiver);
  {
    LCurrentCompiler current(&compiler);
    auto function = compiler.CreateFunctionContext(prototype, code, nullptr, LCompiler::nestFunction);
    // Runs to the end of the text, so several statements in a row are compiled into the one
    // function.
    while (source.PassSpace()) {
      const uint64_t before = source.m_index;
      compiler.ParseStatement(source, nullptr);
      // Clearing the pending error lets the next statement be parsed and report its own errors;
      // m_nErrorCount is not touched and decides the outcome below.
      compiler.m_nPendingError = 0;
      // A statement that took no text would be tried again at the same place forever, so one
      // character is skipped.
      if (source.m_index == before) source.SkipIndex(1);
    }
    compiler.FinishFunctionContext(function);
  }
  compiler.m_spContext.reset();
  // The result is still the null set at the start, and the half-made code goes with the local
  // pointers.
  if (compiler.m_nErrorCount != 0) return;
  // The code's constants are objects of the target's classes: the machine, and its classes,
  // stay until the code goes (its records go after its held objects).
  code->m_records.push_back(std::make_shared<OutsideCodeHold>(target));
  // The code is attached only now that it compiled without errors, and after the hold was added to
  // it.
  prototype->m_spCode = code;
  LVirtualMachine *caller = context.m_pVM;
  if (objectResult) prototype->m_typeReturn.m_pClass = caller->m_pObjectClass;
  // Looks up the function class in the caller, not in the target; when there is none for this
  // prototype, the caller's general function class is used.
  LClass *cls = caller->GetFunctionClassAs(prototype, nullptr);
  LObjPtr made = LObjPtr::Adopt(new LFunctionObj(cls != nullptr ? cls : caller->m_pFunctionClass, prototype));
  context.SetResultObject(made.Get());
}

}  // namespace

// The prototype is a machine on which neither Initialize nor InitializeRef has run; method_init
// does that for the machine it is given.
LSorvathClass::LSorvathClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name)
    : LClass(vm, parent, cls, name) {
  m_pPrototype = LObjPtr::Adopt(new LVirtualMachine());
}

void LSorvathClass::ImportNativeClass() { ImportNativeClassDesc(this, &kSorvathDesc); }

void LSorvathClass::method_init(LContext &context) {
  LArgumentReader args(context);
  LObjPtr self;
  LVirtualMachine *vm = This(context, args, self);
  if (vm == nullptr) return;
  LObjPtr refHeld = args.NextObject();
  auto *ref = dynamic_cast<LVirtualMachine *>(refHeld.Get());
  // A machine is made once; a second constructor call on it would build over live classes.
  if (vm->GetGlobal() != nullptr) return;
  // A ref that is the machine itself, or that has no global object yet, cannot lend its classes.
  // It is ignored and the machine is built on its own.
  if (ref != nullptr && ref != vm && ref->GetGlobal() != nullptr) {
    vm->InitializeRef(*ref);
    return;
  }
  LVirtualMachine *caller = context.m_pVM;
  vm->Initialize();
  // Typed as the caller's class, so the caller's scripts see it as their own "Sorvath".
  if (caller != nullptr && caller->GetGlobal() != nullptr) {
    LObjPtr machineClass = caller->GetGlobal()->GetClassAs(U"Sorvath");
    vm->SetClass(dynamic_cast<LClass *>(machineClass.Get()));
  }
  // Only a machine built on its own takes the caller's source directories here; the way through
  // ref has returned before this.
  if (caller != nullptr && caller != vm) vm->m_sources.m_dirs = caller->m_sources.m_dirs;
}

// Ends a machine other than the running one. The count kept by OutsideCodeHold picks the way: at 0
// everything is released at once, above 0 only the threads are stopped.
void LSorvathClass::method_release(LContext &context) {
  LArgumentReader args(context);
  LObjPtr self;
  LVirtualMachine *vm = This(context, args, self);
  // The running machine cannot let go of the classes its own code runs on.
  if (vm == nullptr || vm == context.m_pVM) return;
  // Nor can a machine whose compiled functions are still held elsewhere: its threads end now,
  // its objects when the last holder lets go of the machine.
  if (vm->m_nOutsideCodeHolds.load() != 0) {
    vm->StopThreads();
    return;
  }
  vm->ReleaseAll();
}

void LSorvathClass::method_includeScript(LContext &context) {
  LArgumentReader args(context);
  LObjPtr self;
  LVirtualMachine *vm = This(context, args, self);
  if (vm == nullptr) return;
  const LString file = args.NextString();
  LObjPtr receiverHeld;
  LStringBufObj *receiver = Receiver(args, receiverHeld);
  if (Nesting::TooDeep() || vm->GetGlobal() == nullptr) {
    Report(receiver, kTooDeep);
    // A refused include counts as one error, so a script that compares the result with 0 sees that
    // it failed.
    context.SetResultInteger(1);
    return;
  }
  const Nesting nesting;
  // Starts without a source, since IncludeScript is given the file name. Errors in the script
  // throw nothing here: they are counted, and the count is the result.
  MessageCompiler compiler(vm, nullptr, receiver);
  {
    LCurrentCompiler current(&compiler);
    compiler.IncludeScript(file.c_str(), nullptr);
  }
  compiler.m_spContext.reset();
  context.SetResultInteger(static_cast<int64_t>(compiler.m_nErrorCount));
}

void LSorvathClass::method_compileAsInteger(LContext &context) {
  CompileAsFunction(context, LType(LType::typeInt64));
}

void LSorvathClass::method_compileAsNumber(LContext &context) {
  CompileAsFunction(context, LType(LType::typeDouble));
}

// The caller's Object class marks the result as an object. CompileAsFunction swaps in the target's
// class while it compiles and puts the caller's back at the end.
void LSorvathClass::method_compileAsObject(LContext &context) {
  CompileAsFunction(context, LType(LType::typeObject, 0, context.m_pVM->m_pObjectClass));
}

// The missing class is what makes the text compile as statements without a value.
void LSorvathClass::method_compileAsVoid(LContext &context) { CompileAsFunction(context, LType(LType::typeObject)); }

void LSorvathClass::method_getCurrent(LContext &context) { context.SetResultObject(context.m_pVM); }

void LSorvathClass::method_express(LContext &context) {
  LArgumentReader args(context);
  LObjPtr object = args.NextObject();
  const auto flags = static_cast<uint64_t>(args.NextInteger());
  LString text;
  // A null object and one whose ToExpression reports failure both give the text "null", so the
  // script gets a string in either case.
  if (!object || !object->ToExpression(text, flags)) text = LString(U"null");
  LObjPtr made = LObjPtr::Adopt(new LStringObj(context.m_pVM->m_pStringClass, std::move(text)));
  context.SetResultObject(made.Get());
}

// Evaluates the text in the running machine and wraps the value in an object of that machine's
// classes.
void LSorvathClass::method_evalConstExpr(LContext &context) {
  LArgumentReader args(context);
  const LString text = args.NextString();
  LSourceFile source(text);
  LVirtualMachine *vm = context.m_pVM;
  const LValue value = LCompiler::EvaluateExpression(source, vm, nullptr, nullptr, 1);
  // The branches rely on the order of LType's constants: the integers lie from typeInt8 to
  // typeUint64, and what comes after typeDouble is held as an object. A type that fits no branch
  // leaves the result null.
  const int32_t kind = value.m_type.m_type;
  LObjPtr made;
  // Only the lowest bit of a boolean counts, and it becomes the Integer 1 or 0.
  if (kind == LType::typeBoolean) {
    made = LObjPtr::Adopt(new LIntegerObj(vm->m_pIntegerClass, (value.m_value & 1) != 0 ? 1 : 0));
  } else if (kind >= LType::typeInt8 && kind <= LType::typeUint64) {
    made = LObjPtr::Adopt(new LIntegerObj(vm->m_pIntegerClass, value.AsInteger(0)));
  } else if (kind == LType::typeFloat || kind == LType::typeDouble) {
    made = LObjPtr::Adopt(new LDoubleObj(vm->m_pDoubleClass, value.AsDouble(0.0)));
  } else if (kind > LType::typeDouble) {
    made = value.m_pObject;
  }
  context.SetResultObject(made.Get());
}

namespace {

std::string Utf8(const LString &text) {
  std::string bytes;
  text.ToUtf8(bytes);
  return bytes;
}

// The source range holding the position; else the nearest one ending before it; else the
// nearest one starting after it.
const LCodeBuffer::DebugRange *RangeAt(const LCodeBuffer &code, uint64_t at) {
  // One pass finds all three candidates. With the ranges [0,4) and [8,12), position 9 returns the
  // second at once, while position 5 lies in neither and gets [0,4), the one ending before it. An
  // empty table gives null.
  const LCodeBuffer::DebugRange *before = nullptr;
  const LCodeBuffer::DebugRange *after = nullptr;
  for (const LCodeBuffer::DebugRange &range : code.m_debugRanges) {
    if (range.first <= at && at < range.end) return &range;
    if (range.end <= at && (before == nullptr || range.end > before->end)) before = &range;
    if (range.first > at && (after == nullptr || range.first < after->first)) after = &range;
  }
  return before != nullptr ? before : after;
}

}  // namespace

// Gathers the source line and the visible variables in one text and writes it at the end. Without
// script code in the context there is nothing to look up, so nothing is printed.
void LSorvathClass::method_traceLocalVars(LContext &context) {
  const LCodeBuffer *code = context.m_pCodeBuf;
  if (code == nullptr) return;
  // The fetch has moved past the call word: the call sits one word back.
  const auto at = static_cast<uint64_t>(context.m_ip > 0 ? context.m_ip - 1 : 0);
  std::string out;
  const LCodeBuffer::DebugRange *range = RangeAt(*code, at);
  if (range != nullptr && code->m_spSource && code->m_spSource->GetFileName().GetLength() != 0) {
    const std::u32string &text = code->m_spSource->Text();
    int64_t line = 0;
    // Lines count from 1: with two newlines ahead of the position the line is 3. A position past
    // the end of the text leaves it 0.
    if (range->sourceFirst <= text.size()) {
      line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(range->sourceFirst), U'\n');
    }
    out += "'" + Utf8(code->m_spSource->GetFileName()) + "' at line " + std::to_string(line) + "\n";
  }
  for (const LCodeBuffer::LocalScope &scope : code->m_localScopes) {
    // A scope covers first up to, but not including, end. All scopes that hold the position are
    // printed, so a name declared in two of them shows twice.
    if (at < scope.first || at >= scope.end || scope.locals == nullptr) continue;
    for (const auto &[name, offset] : scope.locals->m_mapNames) {
      // Names lead to offsets and offsets to variables; a name whose offset has no variable is
      // skipped.
      auto found = scope.locals->m_mapVars.find(offset);
      if (found == scope.locals->m_mapVars.end() || !found->second) continue;
      const LLocalVar &var = *found->second;
      const LExprValue value = GetFrameVariableAt(context, var.m_type, var.m_iSlot, false, var.m_storage);
      // An empty object value is left out when the variable's type names no class; a null variable
      // of a known class is still printed.
      if (value.m_type.m_type >= LType::typeObject && var.m_type.m_pClass == nullptr && !value.m_pObject) continue;
      out += Utf8(LString(name.c_str())) + ": " + Utf8(var.m_type.GetTypeName()) + ": " + Utf8(ValueToExpression(value)) + "\n";
    }
  }
  // A single write keeps the trace together, and an empty trace writes nothing.
  if (!out.empty()) ConsoleWrite(out);
}

}  // namespace Sorvath

