// Naked calls: argument registers above the live temporaries, what is saved around a call,
// the crossings between naked and object code, indirect calls and fitted argument operands.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "tests/lindrel/compiler/expressions/calls_fixture.h"

using namespace compilertest;

namespace {

// The flag of a prototype that makes its function a naked one. It is not BVSTypeInfo::kNaked,
// which marks a value; the tests below use both side by side.
constexpr std::uint32_t kNaked = P::kNakedCall;

}  // namespace

// Builds the expected code with the same encoder calls for each mix of live temporaries and
// arguments, and compares it byte for byte. Temporaries are numbered from r16, so with 2 live ones
// the arguments start in r18.
TEST(NakedCalls, ArgumentsLandAboveTheLiveTemporariesAndOnlyThoseBelowAreSaved) {
  const struct {
    std::int32_t live;
    std::int32_t arguments;
  } rows[] = {{3, 3}, {1, 2}, {2, 2}, {1, 3}, {2, 3}, {1, 1}, {0, 1}};
  for (const auto& row : rows) {
    // A new module for each row, because the code is compared from its first byte and the register
    // count must start from the row's own value.
    CallModule m(true);
    m.Declare(L"Three", {IntegerType(), IntegerType(), IntegerType()}, nullptr, kNaked);
    m.Declare(L"Two", {IntegerType(), IntegerType()}, nullptr, kNaked);
    m.Declare(L"One", {IntegerType()}, nullptr, kNaked);
    m.c.TempRegisterCount = row.live;
    const wchar_t* text = row.arguments == 3 ? L"Three( 1, 2, 3 )" : row.arguments == 2 ? L"Two( 1, 2 )" : L"One( 1 )";
    const Compiled r = m.Run(text);
    ASSERT_EQ(r.message, "") << row.live;

    Expected e;
    const auto first = static_cast<std::uint32_t>(16 + row.live);
    for (std::int32_t i = 0; i < row.arguments; ++i) e.out.EmitMoveImmediate(first + static_cast<std::uint32_t>(i), i + 1);
    const std::int32_t words = row.live + row.arguments;
    // True for the rows {1, 2}, {2, 2} and {1, 3}. With one argument and one live register the
    // words are 2, with {2, 3} they are 5, and with 3 live ones the first condition fails; those
    // are pushed separately.
    if (row.live >= 1 && row.live <= 2 && words >= 3 && words <= 4) {
      // copies of the live ones just past the arguments, pushed with them: the same words
      for (std::int32_t i = 0; i < row.live; ++i) {
        // For {2, 2} the arguments are in r18 and r19, and r16 and r17 are copied to r20 and r21.
        // A single push of r18 to r21 then does the work of two range pushes.
        e.out.EmitMove(first + static_cast<std::uint32_t>(row.arguments + i), 16 + static_cast<std::uint32_t>(i));
      }
      e.out.EmitPushRange(first, words);
    } else {
      if (row.live == 1) e.out.EmitPush(16);
      // The saved registers go first and the arguments after them, so the callee finds its
      // arguments on top and the saved words stay below until the end. A single register uses the
      // plain push, not a range of one.
      if (row.live > 1) e.out.EmitPushRange(16, row.live);
      if (row.arguments == 1) e.out.EmitPush(first);
      if (row.arguments > 1) e.out.EmitPushRange(first, row.arguments);
    }
    e.out.EmitCall(row.arguments == 3 ? L"Three" : row.arguments == 2 ? L"Two" : L"One");
    // The caller removes the arguments, 8 bytes each. It must take no more than that, since the
    // saved temporaries are on the stack just below and are popped next.
    e.out.EmitAddSP(8 * row.arguments);
    if (row.live == 1) e.out.EmitPop(16);
    if (row.live > 1) e.out.EmitPopRange(16, row.live);
    // The encoder's own record of the registers must be brought up to date as well, or the bytes
    // written later could differ from those of the real call.
    e.out.ReloadRegisters();
    EXPECT_EQ(Hex(r.code), Hex(e.Bytes())) << NameToUTF8(text);
    EXPECT_EQ(m.c.TempRegisterCount, row.live) << "the arguments' registers are given back";
  }
}

TEST(NakedCalls, AResultLandsInANewTopTemporary) {
  CallModule m(true);
  m.Declare(L"Get", {}, IntegerType(), kNaked);
  // r16 and r17 are in use, so the result has to go to r18 and the count rises to 3; the two old
  // values keep their registers.
  m.c.TempRegisterCount = 2;
  const Compiled r = m.Run(L"Get( )");
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(m.c.TempRegisterCount, 3);
  ASSERT_TRUE(OperandLocation::InRegister(r.operand));
  EXPECT_EQ(OperandLocation::ValueRegister(r.operand), 18);
  // Taken before the saved temporaries are popped (the pop leaves r18 alone), so that the
  // move follows the return at once.
  Expected e;
  e.out.EmitCall(L"Get");
  // A naked function answers in r0. The result is moved to its temporary from there.
  e.out.EmitMove(18, 0);
  e.out.EmitPopRange(16, 2);
  const std::string tail = Hex(e.Bytes());
  // Keeps the substr below within the string when the code is shorter than expected. The pushes
  // that save r16 and r17 stand in front and are not compared.
  ASSERT_GE(Hex(r.code).size(), tail.size());
  EXPECT_EQ(Hex(r.code).substr(Hex(r.code).size() - tail.size()), tail);
}

TEST(NakedCalls, NothingIsResolvedAtRunTime) {
  CallModule m(true);
  // Loose typing lets object code call an undeclared function at run time. In naked mode the same
  // option does not help, and the call is an error.
  m.c.Options &= ~BVSCompiler::kStrictType;
  EXPECT_EQ(m.Run(L"Touch( )").message, "naked モードでは関数呼び出しを動的に解決できません");
}

TEST(NakedCalls, ObjectCodeCallsANakedFunctionThroughTheObjectStack) {
  CallModule m;
  m.Declare(L"Twice", {IntegerType()}, IntegerType(), kNaked);
  const Compiled r = m.Run(L"Twice( 5 )");
  ASSERT_EQ(r.message, "");
  // The crossing compiles the inner call as naked code, so both the mode and the count of
  // temporaries have to be put back before the next expression.
  EXPECT_EQ(m.c.NakedMode, 0) << "object mode again afterwards";
  EXPECT_EQ(m.c.TempRegisterCount, 0);

  Expected e;
  const std::uint8_t five[7] = {2, 0, 4, 5, 0, 0, 0};
  // The first byte of the array is the opcode and is written by its own call; the other six are
  // the operand bytes, with the 5 stored low byte first.
  e.out.WriteOpcode(2);
  e.out.WriteBytes(five + 1, 6);
  const std::uint8_t asValue[2] = {16, 6};  // the narrow constant taken as an Integer value
  e.out.WriteOpcode(asValue[0]);
  e.out.WriteByte(asValue[1]);
  // Takes the argument off the object stack and leaves it in r0, from where it is pushed for the
  // naked function without passing through a temporary.
  e.out.EmitSyscall(L"object_pop_int");
  e.out.EmitPush(0);  // the popped value pushed where it lies
  e.out.EmitCall(L"Twice");
  e.out.EmitAddSP(8);
  e.out.ReloadRegisters();
  // The way back: the function's answer is in r0 and is handed to object_push_int, so that the
  // surrounding object code finds it on its own stack.
  e.out.EmitPush(0);
  e.out.EmitSyscall(L"object_push_int");
  e.out.EmitAddSP(8);
  EXPECT_EQ(Hex(r.code), Hex(e.Bytes()));
  ASSERT_NE(r.operand.TypeObject, nullptr);
  EXPECT_EQ(r.operand.TypeObject->GetKind(), BVSKind::kInteger);
}

TEST(NakedCalls, NakedCodeCallsAnObjectFunctionThroughTheObjectStack) {
  CallModule m(true);
  m.Declare(L"Half", {IntegerType()}, IntegerType());
  const Compiled r = m.Run(L"Half( 8 )");
  ASSERT_EQ(r.message, "");
  Expected e;
  e.out.EmitMoveImmediate(16, 8);
  // Each value crosses by a runtime call with one 8-byte argument, which the caller removes again.
  // No temporaries were live, so none are saved.
  e.out.EmitPush(16);
  e.out.EmitSyscall(L"object_push_int");
  e.out.EmitAddSP(8);
  // The operand of the typed call, opcode 17: the count 1 in four bytes, low byte first, then the
  // remaining six.
  const std::uint8_t call[] = {1, 0, 0, 0, 0, 4, 0, 0, 0, 0};
  e.out.WriteOpcode(17);
  e.out.WriteBytes(call, sizeof call);
  e.out.EmitSyscall(L"object_pop_int");
  // r16 held the argument and is free again once that is on the object stack, so the result can
  // take the same register.
  e.out.EmitMove(16, 0);
  EXPECT_EQ(Hex(r.code), Hex(e.Bytes()));
  EXPECT_EQ(OperandLocation::ValueRegister(r.operand), 16);
}

TEST(NakedCalls, ObjectResultsComeBackAsPointersOrValues) {
  const struct {
    BVSObject* result;
    std::int32_t kind;
  } rows[] = {{IntegerType(), BVSKind::kInteger}, {StringType(), BVSKind::kPointer}};
  for (const auto& row : rows) {
    CallModule m(true);
    // The one live temporary is already the result's own: SetCallResult describes the top
    // register, r16, and does not take a further one.
    m.c.TempRegisterCount = 1;
    // Not declared in a module, so the test owns the prototype and frees it. Without the naked
    // flag it counts as an object function, whose String result is then known by a pointer.
    std::unique_ptr<P> object(MakePrototype(L"Make", {}, row.result, 0));
    BVSTypeInfo result;
    m.c.SetCallResult(result, object.get());
    ASSERT_NE(result.TypeObject, nullptr);
    EXPECT_EQ(result.TypeObject->GetKind(), row.kind);
    EXPECT_EQ(OperandLocation::ValueRegister(result), 16);
  }
}

TEST(NakedCalls, IndirectCallsGoThroughAFunctionPointerRegister) {
  CallModule m(true);
  auto* function = new BVSFunction;
  function->GetPrototype().Flags = kNaked;
  function->GetPrototype().AddArgument(new BVSTypeInfo(0, IntegerType()), L"a");
  BVSTypeInfo ir(0, IntegerType());
  function->GetPrototype().SetResultType(ir);
  BVSTypeInfo pointer(BVSTypeInfo::kNaked, MakeTypePointer(function, false));
  // Three live temporaries with the function pointer on top: r16 and r17 are the ones to keep, r18
  // is used up by the call.
  m.c.TempRegisterCount = 3;
  OperandLocation::SetInRegister(pointer, 18);
  BVSTypeInfo result;
  BVSSourceStream stream(L"7 )");
  ASSERT_EQ(m.c.CompileIndirectCall(stream, result, pointer), nullptr);
  Expected e;
  e.out.EmitMoveImmediate(19, 7);
  // Two registers and not three: the pointer in r18 is needed for the call itself, and its
  // register is overwritten by the result.
  e.out.EmitPushRange(16, 2);
  e.out.EmitPush(19);
  e.out.EmitCallIndirect(18);
  e.out.EmitAddSP(8);
  e.out.EmitPopRange(16, 2);
  e.out.ReloadRegisters();
  // The restored range covers r16 and r17, so the answer is still in r0 at this point and can be
  // moved after the pop.
  e.out.EmitMove(18, 0);
  EXPECT_EQ(Hex(CodeFrom(*m.c.Output, 0)).find(Hex(e.Bytes())) != std::string::npos, true)
      << Hex(CodeFrom(*m.c.Output, 0)) << "\n" << Hex(e.Bytes());
  EXPECT_EQ(OperandLocation::ValueRegister(result), 18) << "the value replaces the function pointer";
  EXPECT_EQ(m.c.TempRegisterCount, 3);
}

// A runtime function is reached as a system call through the pointer: the temporaries below
// stay where they are (no save, no restore) and the register cache is not reloaded.
TEST(NakedCalls, ANativeFunctionPointerIsCalledAsASystemCall) {
  CallModule m(true);
  auto* function = new BVSFunction;
  // The native flag on top of the naked one is what changes the call below from EmitCallIndirect
  // to EmitSyscallIndirect.
  function->GetPrototype().Flags = kNaked | P::kNative;
  function->GetPrototype().AddArgument(new BVSTypeInfo(0, IntegerType()), L"a");
  BVSTypeInfo ir(0, IntegerType());
  function->GetPrototype().SetResultType(ir);
  BVSTypeInfo pointer(BVSTypeInfo::kNaked, MakeTypePointer(function, false));
  m.c.TempRegisterCount = 3;
  OperandLocation::SetInRegister(pointer, 18);
  BVSTypeInfo result;
  BVSSourceStream stream(L"7 )");
  ASSERT_EQ(m.c.CompileIndirectCall(stream, result, pointer), nullptr);
  Expected e;
  e.out.EmitMoveImmediate(19, 7);
  e.out.EmitPush(19);
  e.out.EmitSyscallIndirect(18);
  e.out.EmitAddSP(8);
  e.out.EmitMove(18, 0);
  const std::string code = Hex(CodeFrom(*m.c.Output, 0));
  EXPECT_NE(code.find(Hex(e.Bytes())), std::string::npos) << code << "\n" << Hex(e.Bytes());
  // The push that an ordinary indirect call would use to save r16 and r17. Its bytes must not
  // occur anywhere in the code.
  Expected saved;
  saved.out.EmitPushRange(16, 2);
  EXPECT_EQ(code.find(Hex(saved.Bytes())), std::string::npos) << code;
  EXPECT_EQ(OperandLocation::ValueRegister(result), 18);
  EXPECT_EQ(m.c.TempRegisterCount, 3);
}

TEST(NakedCalls, IndirectCallFaults) {
  // A prototype whose flags do not include the naked one, so that a pointer to it is a function
  // pointer in form and still cannot be called from naked code.
  auto objected = [] {
    auto* f = new BVSFunction;
    f->GetPrototype().AddArgument(new BVSTypeInfo(0, IntegerType()), L"a");
    return f;
  };
  const struct {
    bool naked;
    BVSObject* type;
    const char* message;
  } rows[] = {
      {false, MakeTypePointer(objected(), false), "関数の間接呼び出しで関数ポインタが見つかりません"},
      {true, IntegerType(), "関数ポインタでない間接呼び出しです"},
      {true, MakeTypePointer(objected(), false), "objected な関数は間接呼び出し出来ません"},
  };
  for (const auto& row : rows) {
    CallModule m(row.naked);
    // In naked mode the operand needs a register, r16, and that must be counted as live; in object
    // mode there is none to count.
    m.c.TempRegisterCount = row.naked ? 1 : 0;
    BVSTypeInfo operand(row.naked ? BVSTypeInfo::kNaked : 0, row.type);
    if (row.naked) OperandLocation::SetInRegister(operand, 16);
    BVSTypeInfo result;
    // The list is a complete one, so the fault reported can come from the operand's type alone.
    BVSSourceStream stream(L"1 )");
    EXPECT_STREQ(m.c.CompileIndirectCall(stream, result, operand), row.message);
  }
}

TEST(NakedCalls, FittedArgumentsTakeDefaultsInTheirRegisters) {
  CallModule m(true);
  std::unique_ptr<P> two(MakePrototype(L"Two", {IntegerType(), IntegerType()}, nullptr, kNaked));
  // The defaults stand in the order of the parameters, and null means that the parameter has none.
  // The first argument must therefore be given, while the second may be left out and is then 9.
  two->DefaultValues.Add(nullptr);
  two->DefaultValues.Add(new BVSInteger(9, BVSInteger::kFull));
  m.c.TempRegisterCount = 1;
  EObjArray<BVSTypeInfo> arguments;
  auto* given = new BVSTypeInfo(0, IntegerType());
  OperandLocation::SetInRegister(*given, 16);
  arguments.Add(given);
  m.c.TempRegisterCount = 1;
  // The given argument sits in r16 while the call's first register is r17: it is moved.
  std::int32_t count = 0;
  ASSERT_EQ(m.c.FitNakedCallArguments(two.get(), arguments, &count), nullptr);
  // The default counts as an argument, since the caller has to remove its 8 bytes too. With the
  // one live temporary the register count becomes 1 + 2 = 3.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(m.c.TempRegisterCount, 3);
  Expected e;
  e.out.EmitMove(17, 16);
  e.out.EmitMoveImmediate(18, 9);
  EXPECT_EQ(Hex(CodeFrom(*m.c.Output, 0)).find(Hex(e.Bytes())) != std::string::npos, true);

  std::unique_ptr<P> one(MakePrototype(L"One", {IntegerType()}, nullptr, kNaked));
  EObjArray<BVSTypeInfo> none;
  // This prototype has no defaults to fall back on, so a missing argument is an error here, as a
  // surplus one is below.
  EXPECT_STREQ(m.c.FitNakedCallArguments(one.get(), none, &count), "関数の引数が少なすぎます");
  EObjArray<BVSTypeInfo> two_given;
  two_given.Add(new BVSTypeInfo(0, IntegerType()));
  two_given.Add(new BVSTypeInfo(0, IntegerType()));
  EXPECT_STREQ(m.c.FitNakedCallArguments(one.get(), two_given, &count), "関数の引数が多すぎます");
}

// A member whose class is known by no name still takes its this in the first call register,
// and its arguments after it.
TEST(NakedCalls, AMemberOfAnUnknownClassStillTakesThisFirst) {
  CallModule m(true);
  std::unique_ptr<P> run(MakePrototype(L"Run", {IntegerType()}, nullptr, kNaked | P::kMember));
  // No class Ghost is declared in this module, so the type of the object cannot be found through
  // the function's full name.
  run->SetFullName(L"Ghost::Run");
  EObjArray<BVSTypeInfo> arguments;
  auto* self = new BVSTypeInfo(0, IntegerType());
  OperandLocation::SetInRegister(*self, 16);
  arguments.Add(self);
  auto* given = new BVSTypeInfo(0, IntegerType());
  OperandLocation::SetInRegister(*given, 16);
  arguments.Add(given);
  m.c.TempRegisterCount = 1;
  std::int32_t count = 0;
  ASSERT_EQ(m.c.FitNakedCallArguments(run.get(), arguments, &count), nullptr);
  // The object is not counted among the arguments, yet it has a register: the live r16, r17 for
  // this and r18 for the argument make the 3 of the next check.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(m.c.TempRegisterCount, 3);
  Expected e;
  // Both operands name r16, so each one needs a move of its own into its place in the call, the
  // object first.
  e.out.EmitMove(17, 16);
  e.out.EmitMove(18, 16);
  EXPECT_NE(Hex(CodeFrom(*m.c.Output, 0)).find(Hex(e.Bytes())), std::string::npos);
}

TEST(NakedCalls, ObjectsReturnedByValueNeedAHiddenTemporary) {
  const struct {
    bool naked;
    bool inFunction;
    BVSObject* result;
    const char* message;
    // 1 when the caller must provide room for the returned object, 0 for results that fit in a
    // register, such as an Integer or a pointer, and for refused calls.
    std::int32_t hidden;
  } rows[] = {
      {false, false, IntegerType(), "", 0},
      {true, true, MakeTypePointer(IntegerType(), false), "", 0},
      {false, false, StringType(), "object モードから直接オブジェクトを返す naked 関数を呼び出すことは出来ません", 0},
      {true, false, StringType(), "naked 関数内部でなければ、オブジェクトを直接返す naked 関数を呼び出すことは出来ません", 0},
      {true, true, StringType(), "", 1},
  };
  for (const auto& row : rows) {
    CallModule m(row.naked);
    // Stands for the inside of a function. A place in a frame can be given only there, so naked
    // code without this nest is refused an object result.
    if (row.inFunction) {
      auto* nest = new BVSCompiler::EControlNest;
      nest->Kind = 26;
      nest->FrameImage = m.c.Output;  // the function's code is being written
      m.c.ControlNests.Add(nest);
    }
    std::unique_ptr<P> make(MakePrototype(L"Make", {}, row.result, kNaked));
    // Starts as neither of the expected values, which shows that PrepareObjectReturn writes it in
    // every row, the refused ones included.
    std::int32_t hidden = -1;
    const char* message = m.c.PrepareObjectReturn(make.get(), &hidden);
    EXPECT_EQ(std::string(message != nullptr ? message : ""), row.message);
    EXPECT_EQ(hidden, row.hidden);
  }
}

TEST(NakedCalls, VirtualObjectMembersOfNakedClassesKeepTheirAddressAcrossTheCrossing) {
  CallModule m(true);
  BVSClassInfo* shape = m.Class(L"Shape", BVSClassInfo::kNakedClass);
  // Virtual but without the naked call flag: the class is naked while the function runs on the
  // object stack, so the call needs both a lookup in the vector and a crossing.
  BVSClassInfo::MemberFunction* area = m.Member(shape, L"Area", {}, nullptr, P::kMember | P::kVirtual);
  BVSTypeInfo object(BVSTypeInfo::kNaked, MakeTypePointer(new BVSStructure(shape), false));
  m.c.TempRegisterCount = 1;
  OperandLocation::SetInRegister(object, 16);
  EObjArray<BVSTypeInfo> none;
  ASSERT_EQ(m.c.EmitMemberFunctionCall(shape, object, area, none, 0, 0, false), nullptr);
  // The address read from the vector is pushed before "object_push_reference" answers in
  // register 0, and taken back for "object_push_int".
  Expected e;
  // r0 holds the function's address at this point. The runtime call that pushes the object in r16
  // would overwrite it, so it is kept on the stack beneath that call's own argument.
  e.out.EmitPush(0);
  e.out.EmitPush(16);
  e.out.EmitSyscall(L"object_push_reference");
  e.out.EmitAddSP(8);
  e.out.EmitPop(0);
  e.out.EmitPush(0);
  e.out.EmitSyscall(L"object_push_int");
  e.out.EmitAddSP(8);
  // The opcode and the count 1, low byte first, for the object; the function's address was put on
  // the object stack just before.
  const std::uint8_t call[] = {28, 1, 0, 0, 0};
  e.out.WriteOpcode(call[0]);
  e.out.WriteBytes(call + 1, 4);
  const std::string code = Hex(CodeFrom(*m.c.Output, 0));
  EXPECT_NE(code.find(Hex(e.Bytes())), std::string::npos) << code << "\n" << Hex(e.Bytes());
  EXPECT_EQ(m.c.TempRegisterCount, 0);
}

TEST(NakedCalls, ThiscallPointersPutTheObjectAboveTheFunction) {
  // The object and the function pointer must lie in neighbouring registers, in either order. With
  // the object in r16 and the function in r18 they do not, and the call is refused.
  const struct {
    std::int32_t object;
    std::int32_t function;
    std::int32_t live;
    const char* message;
  } rows[] = {{16, 17, 2, ""}, {17, 16, 2, ""}, {16, 18, 3, "thiscall 関数の間接呼び出しでレジスタ割り当てが不正です"}};
  for (const auto& row : rows) {
    CallModule m(true);
    auto* function = new BVSFunction;
    function->GetPrototype().Flags = kNaked | P::kMember;
    BVSTypeInfo pointer(BVSTypeInfo::kNaked, MakeTypePointer(function, false));
    OperandLocation::SetInRegister(pointer, row.function);
    pointer.LocationBytes[0] = 1;
    // The register of the object, kept beside the function's own in the same operand, since a
    // thiscall pointer carries both.
    pointer.LocationRegisters[0] = row.object;
    m.c.TempRegisterCount = row.live;
    BVSTypeInfo result;
    BVSSourceStream stream(L")");
    const char* message = m.c.CompileIndirectCall(stream, result, pointer);
    EXPECT_EQ(std::string(message != nullptr ? message : ""), row.message) << row.object;
    if (*row.message != 0) continue;
    Expected e;
    // With the object in r16 and the function in r17, r18 takes the object so that r16 can take
    // the function. Both cases then call through r16, the lower register, as the other order does
    // without a swap.
    if (row.object == 16) {  // swapped through a third register, the object pushed from it
      e.out.EmitMove(18, 16);
      e.out.EmitMove(16, 17);
      e.out.EmitPush(18);
    } else {
      e.out.EmitPush(17);
    }
    e.out.EmitCallIndirect(16);
    e.out.EmitAddSP(8);
    e.out.ReloadRegisters();
    EXPECT_EQ(Hex(CodeFrom(*m.c.Output, 0)).find(Hex(e.Bytes())) != std::string::npos, true)
        << Hex(CodeFrom(*m.c.Output, 0));
    // Both registers of the operand are given back, and as the function has no result, nothing
    // takes their place.
    EXPECT_EQ(m.c.TempRegisterCount, 0);
  }
}

TEST(NakedCalls, NakedStringsBecomeStringObjectsOnTheWayToObjectFunctions) {
  CallModule m(true);
  m.Declare(L"Note", {StringType()});
  const Compiled r = m.Run(L"Note( \"hi\" )");
  ASSERT_EQ(r.message, "");
  Expected e;
  // The naked string is held in r16, and object_push_string makes the String object from it on the
  // object stack, where the typed call expects its argument.
  e.out.EmitPush(16);
  e.out.EmitSyscall(L"object_push_string");
  e.out.EmitAddSP(8);
  // The start of the typed call with the count 1. The bytes after it are left out, which the
  // search for a substring allows.
  const std::uint8_t call[] = {17, 1, 0, 0, 0, 0, 4};
  e.out.WriteOpcode(call[0]);
  e.out.WriteBytes(call + 1, 6);
  EXPECT_NE(Hex(r.code).find(Hex(e.Bytes())), std::string::npos) << Hex(r.code);
  EXPECT_EQ(m.c.TempRegisterCount, 0);
}
