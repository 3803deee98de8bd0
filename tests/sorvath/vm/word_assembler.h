// Hand-assembled code for the execution context: words written the way the compiler writes
// them (absolute jump targets; Return pops the captures), wrapped in function objects of a
// started machine, and called from native code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_code_buffer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace sorvath_test {

using Word = Sorvath::LCodeBuffer::Word;

// Builds one instruction word, with zero for the operands left out. The immediates come before the
// small operands, so reaching op3 means spelling out the zeros: W(opLoadResult, 1, 0, 0, 0, 7)
// puts 7 in op3.
inline Word W(uint8_t opcode, int32_t imm32 = 0, int64_t imm64 = 0, uint8_t op1 = 0,
              uint8_t op2 = 0, uint8_t op3 = 0) {
  Word w;
  w.opcode = opcode;
  w.op1 = op1;
  w.op2 = op2;
  w.op3 = op3;
  w.imm32 = imm32;
  w.imm64 = imm64;
  return w;
}

// Turns an address into an immediate. It takes no reference, so the caller must keep the object
// alive for as long as the words can run.
template <typename T>
int64_t Ptr(T *pointer) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Keeps the bit pattern and does not convert the value: 1.0 becomes 0x3FF0000000000000, not 1.
inline int64_t Bits(double d) { return static_cast<int64_t>(std::bit_cast<uint64_t>(d)); }

// A fake steady clock: each reading advances it by the step.
struct FakeClock {
  // Static, so that Read can serve as a plain function pointer. The values outlive a test, so one
  // that uses the clock has to set both itself.
  static inline std::atomic<int64_t> now{0};
  static inline std::atomic<int64_t> step{0};
  // Returns the time before the advance: with now at 100 and step at 5, successive readings give
  // 100, 105, 110.
  static int64_t Read() { return now.fetch_add(step.load()) ; }
};

// Runs hand-written words on a real machine. Function and Native wrap code in function objects,
// and Call runs one in the fixture's context and returns its result or the exception that escaped
// it. A derived fixture that overrides SetUp or TearDown has to call these versions, and must drop
// its own objects before this TearDown.
class ScriptFixture : public ::testing::Test {
 protected:
  Sorvath::LObjPtr m_holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  Sorvath::LVirtualMachine &vm() {
    return *static_cast<Sorvath::LVirtualMachine *>(m_holder.Get());
  }
  std::unique_ptr<Sorvath::LContext> m_context;
  // Owns the functions made below, whose callers get only raw pointers that are valid until
  // TearDown.
  std::vector<Sorvath::LObjPtr> m_functions;

  void SetUp() override {
    vm().Initialize();
    Sorvath::g_pCurrentMachine = &vm();
    m_context = std::make_unique<Sorvath::LContext>(&vm(), 256);
  }
  void TearDown() override {
    // The context and the functions go first, while the machine they refer to still exists. The
    // rest resets process-wide state, so that limits, clock and hooks do not reach the next test.
    m_context.reset();
    m_functions.clear();
    Sorvath::LContext::t_pCurrent = nullptr;
    Sorvath::g_pCurrentMachine = nullptr;
    vm().ReleaseAll();
    Sorvath::SetTypeClassHooks({});
    Sorvath::SetClassMakerHooks({});
    Sorvath::SetSorvathLimits({});
    Sorvath::SetSorvathClock(nullptr);
    Sorvath::g_pfnOnReleaseObject = nullptr;
    Sorvath::g_pfnThrowExceptionInCurrent = nullptr;
    Sorvath::g_pfnContextMachine = nullptr;
    Sorvath::g_pfnCallFinalizer = nullptr;
  }

  // A script function of `args` long arguments (defaults by position, none when absent) whose
  // body is the words.
  Sorvath::LFunctionObj *Function(std::vector<Word> words, size_t args = 0,
                                  std::vector<Sorvath::LValue> defaults = {},
                                  Sorvath::LClass *thisClass = nullptr) {
    auto code = std::make_shared<Sorvath::LCodeBuffer>();
    code->m_code = std::move(words);
    auto prototype = std::make_shared<Sorvath::LPrototype>();
    // The arguments are all declared as 64-bit integers, matching the values that Long makes.
    for (size_t i = 0; i < args; ++i) {
      prototype->m_argList.SetArgTypeAt(i, Sorvath::LType(Sorvath::LType::typeInt64));
    }
    prototype->m_vecDefaults = std::move(defaults);
    prototype->m_pThisClass = thisClass;
    prototype->m_spCode = code;
    auto *f = new Sorvath::LFunctionObj(vm().m_pFunctionClass, prototype);
    f->m_name = U"f";
    m_functions.push_back(Sorvath::LObjPtr::Adopt(f));
    return f;
  }
  // The prototype is empty: a native declares no arguments and works on the context it is given.
  Sorvath::LFunctionObj *Native(void (*native)(Sorvath::LContext &)) {
    auto *f = new Sorvath::LFunctionObj(vm().m_pFunctionClass,
                                        std::make_shared<Sorvath::LPrototype>());
    f->m_pfnNative = native;
    m_functions.push_back(Sorvath::LObjPtr::Adopt(f));
    return f;
  }

  // The type is set before the value, so that the number is stored as a 64-bit integer.
  static Sorvath::LValue Long(int64_t v) {
    Sorvath::LValue value;
    value.m_type = Sorvath::LType(Sorvath::LType::typeInt64);
    value.SetInt(v);
    return value;
  }

  Sorvath::LContext::CallResult Call(Sorvath::LFunctionObj *f,
                                     std::vector<Sorvath::LValue> args = {}) {
    // The arguments are passed as a bare array that lives only until this synchronous call
    // returns.
    return m_context->SyncCallFunction(f, args.data(), args.size());
  }

  // An empty name stands for no exception, so a test can compare without checking for null first.
  static std::u32string ClassOf(const Sorvath::LObjPtr &exception) {
    if (!exception || exception->GetClass() == nullptr) return U"";
    return exception->GetClass()->GetFullName().c_str();
  }
  // Empty also when the object is not an exception.
  static std::u32string MessageOf(const Sorvath::LObjPtr &exception) {
    auto *e = dynamic_cast<Sorvath::LExceptionObj *>(exception.Get());
    return e != nullptr ? std::u32string(e->m_message.c_str()) : U"";
  }
};

// Common word shapes.
inline Word Enter(int32_t locals = 0) { return W(Sorvath::opEnterFunction, locals); }
inline Word Imm(int64_t v) { return W(Sorvath::opPushImmediate, 0, v); }
// Sets the value register from the top slot (kind 7, long) and pops it.
inline Word ResultLong() { return W(Sorvath::opLoadResult, 1, 0, 0, 0, 7); }
inline Word Leave() { return W(Sorvath::opLeaveFunction); }
inline Word Ret(int32_t captures = 0) { return W(Sorvath::opReturn, captures); }
// Argument i of n (no captures): below the return address and the saved registers.
inline int64_t Arg(int i, int n, int captures = 0) { return -(4 + captures + n - i); }

}  // namespace sorvath_test
