// Member calls: overload resolution on a class, the dynamic member call, the checks before a
// member call is written, dispatch, and calls of this's members by plain name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "tests/lindrel/compiler/expressions/calls_fixture.h"

using namespace compilertest;

namespace {

// What one compiled member call left behind. The two helpers of a comparison, the message and the
// bytes, hold plain values, so two calls made on different modules can be compared field by field.
struct MemberCall {
  // Empty on success: CallMember turns the null that the compiler returns into "", so that a test
  // can compare with one string type in both cases.
  std::string message;
  BVSPrototypeInfo* chosen = nullptr;
  std::vector<std::uint8_t> code;
};

// Compiles a call of a member on an object that is described by its type alone. The arguments are
// the text after the opening parenthesis and must bring the closing one, as in "5 )". No code puts
// the object on the stack, so the bytes returned are those of the arguments and the call.
MemberCall CallMember(CallModule& m, BVSClassInfo* info, const wchar_t* name, const wchar_t* arguments,
                      std::uint32_t objectFlags = 0) {
  MemberCall out;
  BVSTypeInfo object(objectFlags, MakeTypeReference(new BVSStructure(info)));
  BVSSourceStream stream(arguments);
  // Taken before compiling, because several tests make more than one call on the same module:
  // without it the second call's code would begin with the bytes of the first.
  const std::uint32_t before = m.c.Output->GetCodeLength();
  const char* message = m.c.CompileMemberFunctionCall(stream, info, object, name, false, &out.chosen, 0);
  out.message = message != nullptr ? message : "";
  out.code = CodeFrom(*m.c.Output, before);
  return out;
}

}  // namespace

TEST(MemberCalls, OverloadsAreChosenByTheArgumentTypes) {
  CallModule m;
  BVSClassInfo* box = m.Class(L"Box");
  // Member returns the last entry of a name, so this pointer has to be taken before the second
  // Which is declared; asked for afterwards, the same search would give the Real overload.
  BVSClassInfo::MemberFunction* byInteger = m.Member(box, L"Which", {IntegerType()}, IntegerType());
  BVSClassInfo::MemberFunction* byReal = m.Member(box, L"Which", {RealType()}, IntegerType());
  // A small constant is typed int8, as the argument list in the next test's message shows, and it
  // still has to prefer the full Integer parameter to the Real one.
  const MemberCall i = CallMember(m, box, L"Which", L"5 )");
  ASSERT_EQ(i.message, "");
  EXPECT_EQ(i.chosen, byInteger);
  const MemberCall r = CallMember(m, box, L"Which", L"2.5 )");
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(r.chosen, byReal);
  // A non-virtual member is a typed call with the object as first argument.
  EXPECT_NE(Hex(r.code).find("11 02 00 00 00 00 04 "), std::string::npos) << Hex(r.code);
}

TEST(MemberCalls, UndeclaredMembersAreDynamicUnderLooseTypeOnly) {
  CallModule m;
  BVSClassInfo* box = m.Class(L"Box");
  const MemberCall strict = CallMember(m, box, L"Go", L"1, 2 )");
  EXPECT_EQ(strict.message, "適合する Box::Go 関数が見つかりません。\n\t呼び出し引数:(int8,int8)");
  // The two constants must leave no bytes behind either: a refused call gives back an output as
  // long as it was before.
  EXPECT_TRUE(strict.code.empty());

  // Clearing this one option on the same module turns the missing member from an error into a call
  // that is resolved at run time.
  m.c.Options &= ~BVSCompiler::kStrictType;
  const MemberCall loose = CallMember(m, box, L"Go", L"1, 2 )");
  ASSERT_EQ(loose.message, "");
  // No prototype stands behind a dynamic call, so chosen is null although the call succeeded.
  // Success has to be read from the message.
  EXPECT_EQ(loose.chosen, nullptr);
  // Call kind 2 on the object below the arguments: count 3, the object included.
  EXPECT_EQ(Hex(loose.code).substr(3 * 14, 3 * 6), "08 02 03 00 00 00 ");
}

TEST(MemberCalls, TiesWarnUnderStrictTypeAndCallTheFirst) {
  CallModule m;
  BVSClassInfo* box = m.Class(L"Box");
  // Kept to show below which of two equal candidates wins: the one that stands earlier in the
  // class's list.
  BVSClassInfo::MemberFunction* first = m.Member(box, L"Go", {IntegerType()});
  // A second entry that fits exactly as well (as a re-opened class can leave one).
  auto* twin = new BVSClassInfo::MemberFunction(*first);
  // The copy keeps the name Go and the Integer parameter, so both entries match the call equally
  // well; the full name is what tells the two apart.
  twin->SetFullName(L"Box::Go@1");
  box->MemberFunctions.Add(twin);
  m.c.WarningLevel = 2;
  const MemberCall strict = CallMember(m, box, L"Go", L"1 )");
  ASSERT_EQ(strict.message, "");
  EXPECT_EQ(strict.chosen, first);
  ASSERT_EQ(m.c.warnings.size(), 1u);
  // A search with rfind from position 0 can match at the start only, which makes this a prefix
  // test. The candidate lines after the first label are left open.
  EXPECT_EQ(m.c.warnings[0].message.rfind("複数の適合する Go 関数があります。\n\t呼び出し引数:(int8)\n\t候補0:", 0), 0u)
      << m.c.warnings[0].message;

  m.c.Options &= ~BVSCompiler::kStrictType;
  // The same tie without strict typing: the compiler commits to neither entry, and the null in
  // chosen sets this apart from the strict call, which returned the first.
  const MemberCall loose = CallMember(m, box, L"Go", L"1 )");
  ASSERT_EQ(loose.message, "");
  EXPECT_EQ(loose.chosen, nullptr) << "a tie under loose type is resolved at run time";
}

TEST(MemberCalls, NakedNumbersHaveNoMembers) {
  CallModule m(true);
  // Box declares no Go, so the texts expected below also show that the refusal of a number as the
  // object takes precedence over the report of a missing member.
  BVSClassInfo* box = m.Class(L"Box");
  BVSPrototypeInfo* chosen = nullptr;
  const struct {
    BVSObject* type;
    const char* message;
  } rows[] = {{IntegerType(), "naked int へメンバ関数を呼び出そうとしています"},
              {RealType(), "naked double へメンバ関数を呼び出そうとしています"}};
  for (const auto& row : rows) {
    BVSTypeInfo object(BVSTypeInfo::kNaked, MakeTypeReference(row.type));
    BVSSourceStream stream(L")");
    const char* message = m.c.CompileMemberFunctionCall(stream, box, object, L"Go", false, &chosen, 0);
    EXPECT_STREQ(message, row.message);
  }
}

TEST(MemberCalls, ChecksBeforeTheCallIsWritten) {
  CallModule m;
  BVSClassInfo* box = m.Class(L"Box");
  BVSClassInfo::MemberFunction* plain = m.Member(box, L"Plain", {});
  BVSClassInfo::MemberFunction* fixed = m.Member(box, L"Fixed", {}, nullptr, P::kMember | P::kStatic);
  BVSClassInfo::MemberFunction* hidden = m.Member(box, L"Hidden", {});
  // Set on the entry that the class keeps, which is what Member returns. The bits 0x300 hold the
  // restriction that the calls below are measured against.
  hidden->Flags |= 0x300;
  BVSClassInfo::MemberFunction* owned = m.Member(box, L"Owned", {});
  owned->Flags |= 0x200;
  BVSClassInfo::MemberFunction* kept = m.Member(box, L"Kept", {});
  kept->Flags |= 0x100;
  const struct {
    BVSClassInfo::MemberFunction* function;
    std::uint32_t objectFlags;
    // The rights the caller claims, in the same bits as the function's restriction. A function
    // with 0x200 passes with access 0x200 and one with 0x100 passes with 0x100, but 0x100 does not
    // open 0x300, and 0 does not open 0x100.
    std::uint32_t access;
    const char* message;
  } rows[] = {
      {plain, BVSTypeInfo::kConst, 0, "constなオブジェクトの非constなメンバ関数を呼び出しています。"},
      {fixed, BVSTypeInfo::kConst, 0, "内部エラー：static なメンバ関数をthis オブジェクトを通じて呼び出しています。"},
      {hidden, 0, 0x100, "private なメンバ関数は呼び出すことが出来ません。"},
      {owned, 0, 0x200, ""},
      {kept, 0, 0, "protected なメンバ関数は呼び出すことが出来ません。"},
      {kept, 0, 0x100, ""},
  };
  for (const auto& row : rows) {
    BVSTypeInfo object(row.objectFlags, MakeTypeReference(new BVSStructure(box)));
    EObjArray<BVSTypeInfo> none;
    const std::uint32_t before = m.c.Output->GetCodeLength();
    // Called directly, without a source stream, so that access can be given by hand; CallMember
    // goes through the parsing entry point, where the test of the native class below gets its
    // rights from the control nest.
    const char* message = m.c.EmitMemberFunctionCall(box, object, row.function, none, 0, row.access, false);
    EXPECT_EQ(std::string(message != nullptr ? message : ""), row.message) << NameToUTF8(row.function->Name.GetText());
    // The checks come before the first byte is written, so a refusal leaves the length unchanged.
    // For the rows that pass, the code itself is not looked at here.
    if (*row.message != 0) { EXPECT_EQ(m.c.Output->GetCodeLength(), before); }
  }
}

TEST(MemberCalls, VirtualMembersAreDispatchedThroughTheObjectsClass) {
  CallModule m;
  BVSClassInfo* shape = m.Class(L"Shape");
  // Declared before Box is made: Class builds the inheritance once, while it creates the derived
  // class, and that is where Box gets its entry for Name.
  m.Member(shape, L"Name", {}, StringType(), P::kMember | P::kVirtual);
  BVSClassInfo* box = m.Class(L"Box", 0, shape);
  BVSClassInfo::MemberFunction* name = nullptr;
  // Box declares nothing itself, so the last entry of its list is the inherited Name, and length -
  // 1 is the index by which the dispatch must find it.
  for (BVSClassInfo::MemberFunction* f : box->MemberFunctions) name = f;
  ASSERT_NE(name, nullptr);
  const std::int32_t index = static_cast<std::int32_t>(box->MemberFunctions.GetLength()) - 1;
  BVSTypeInfo object(0, MakeTypeReference(new BVSStructure(box)));
  EObjArray<BVSTypeInfo> none;
  std::uint32_t before = m.c.Output->GetCodeLength();
  ASSERT_EQ(m.c.EmitMemberFunctionCall(box, object, name, none, 0, 0, false), nullptr);
  std::vector<std::uint8_t> code = CodeFrom(*m.c.Output, before);
  // One opcode byte, four for the count and eight more. The exact size also makes the read of byte
  // 9 below valid, where the index of the entry begins; one byte is enough for so short a list.
  ASSERT_EQ(code.size(), 13u);
  EXPECT_EQ(Hex(code).substr(0, 15), "13 01 00 00 00 ") << "CallExternal, the object only";
  EXPECT_EQ(code[9], index);

  // Called non-virtually, the inherited member is a typed call on the object as a Shape.
  before = m.c.Output->GetCodeLength();
  // The last argument, true, asks for a call without dispatch, so the same function entry now
  // yields another instruction.
  ASSERT_EQ(m.c.EmitMemberFunctionCall(box, object, name, none, 0, 0, true), nullptr);
  code = CodeFrom(*m.c.Output, before);
  // Guards the subtraction in the next check: with fewer than 11 bytes, size * 3 - 33 would wrap
  // around and substr would throw.
  ASSERT_GE(code.size(), 11u);
  // The typed call is the last 11 bytes, 33 characters. Its first 7 are compared, with the count 1
  // for the object; the 4 after them and whatever prepares the object as a Shape are left open.
  EXPECT_EQ(Hex(code).substr(code.size() * 3 - 33, 21), "11 01 00 00 00 00 04 ");
}

TEST(MemberCalls, PlainNamesReachTheMembersOfThis) {
  CallModule m;
  BVSClassInfo* box = m.Class(L"Box");
  BVSClassInfo::MemberFunction* which = m.Member(box, L"Which", {IntegerType()}, IntegerType());
  // Here the restriction travels in the prototype's flags through DefineMemberFunction, instead of
  // being set on the stored entry afterwards.
  m.Member(box, L"Secret", {}, nullptr, P::kMember | 0x300);
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = 26;
  // The class whose members a plain name may reach. Together with the local named this below, it
  // makes the module look like the inside of a member function of Box.
  nest->ClassName = L"Box";
  m.c.ControlNests.Add(nest);
  // The first local of the nest, hence the index 0 in the instruction that loads the object ahead
  // of the arguments.
  m.c.AddLocalVariable(nest, L"this", new BVSTypeInfo(0, MakeTypeReference(new BVSStructure(box))));

  const Compiled r = m.Run(L"Which( 5 )");
  ASSERT_EQ(r.message, "");
  // this (local 0), the argument, then the typed call of Box::Which with both.
  EXPECT_EQ(Hex(r.code).substr(0, 3 * 6), "02 01 04 00 00 00 ");
  // The count is 2 for one written argument: the object that the plain name leaves out is put in
  // by the compiler.
  EXPECT_NE(Hex(r.code).find("11 02 00 00 00 00 04 "), std::string::npos) << Hex(r.code);
  EXPECT_EQ(SkipTypeReferences(r.operand.TypeObject)->GetKind(), BVSKind::kInteger);

  // The nest names Box as its class, and 0x300 is refused all the same. The text names the member,
  // unlike the one EmitMemberFunctionCall gives, so the refusal comes from another check.
  EXPECT_EQ(m.Run(L"Secret( )").message, "Box::Secret 関数は private な関数です。");
  EXPECT_EQ(m.Run(L"this.Missing( )").message.rfind("適合する Box::Missing 関数が見つかりません。", 0), 0u);

  // A tie among this's members calls the first, with a warning from level 2 only.
  auto* twin = new BVSClassInfo::MemberFunction(*which);
  twin->SetFullName(L"Box::Which@1");
  box->MemberFunctions.Add(twin);
  for (const std::int32_t level : {1, 2}) {
    // The recording compiler collects warnings across runs, so without this the second level would
    // also count what an earlier run left.
    m.c.warnings.clear();
    m.c.WarningLevel = level;
    ASSERT_EQ(m.Run(L"Which( 5 )").message, "") << level;
    ASSERT_EQ(m.c.warnings.size(), level >= 2 ? 1u : 0u) << level;
    if (level >= 2) {
      EXPECT_EQ(m.c.warnings[0].message.rfind("Which 関数の呼び出しが曖昧です。", 0), 0u) << m.c.warnings[0].message;
    }
  }

  // Without a nest there is no local named this any more. It has to come last, since every call
  // above depends on that nest.
  m.c.ControlNests.RemoveAll();
  EXPECT_EQ(m.Run(L"this.Which( 1 )").message, "この関数には this オブジェクトは存在しません。");
}

TEST(MemberCalls, ScopedNamesCallStaticMembers) {
  CallModule m;
  BVSClassInfo* box = m.Class(L"Box");
  m.Member(box, L"Make", {}, IntegerType(), P::kMember | P::kStatic);
  m.Member(box, L"Plain", {}, IntegerType());
  const Compiled r = m.Run(L"Box::Make( )");
  ASSERT_EQ(r.message, "");
  // The whole code of the call: the count is 0 because a static member gets no object, and nothing
  // is loaded in front of it.
  EXPECT_EQ(Hex(r.code), "11 00 00 00 00 00 04 00 00 00 00 ");
  EXPECT_EQ(m.Run(L"Nowhere::Make( )").message, "Nowhere クラスが見つかりません。");
  // Plain is declared in Box, but it is not a candidate here, so the message is the one for a
  // member that does not exist.
  EXPECT_EQ(m.Run(L"Box::Plain( )").message, "適合する Box::Plain 関数が見つかりません。\n\t呼び出し引数:()")
      << "only static members are called through the class";

  // Two static members that fit alike: through the class that is an error, not a warning.
  auto* twin = new BVSClassInfo::MemberFunction(*box->MemberFunctions.Peek(0));
  // Make was declared first, so the entry copied from position 0 is the static one, and the copy
  // carries its static flag into the tie.
  twin->SetFullName(L"Box::Make@1");
  box->MemberFunctions.Add(twin);
  const Compiled tie = m.Run(L"Box::Make( )");
  EXPECT_EQ(tie.message.rfind("Make 関数の呼び出しが曖昧です。", 0), 0u) << tie.message;
  EXPECT_TRUE(tie.code.empty());
}

TEST(MemberCalls, OperatorsOfNativeClassesAreSingleInstructions) {
  CallModule m;
  BVSClassInfo* number = m.Class(L"Number", BVSClassInfo::kNative);
  const struct {
    const wchar_t* name;
    // Given apart from the argument list, which stays empty in this test. It tells the unary from
    // the binary form: operator - with 0 gives the one-operand instruction 0D 01, operator + with
    // 1 gives 0C 00.
    std::int32_t explicitCount;
    // Compared for refused rows too. The comparison with a count of 2 is refused after its 0E 02
    // has been written, while the unknown operator @ leaves no bytes.
    const char* code;
    const char* message;
  } rows[] = {
      {L"operator +", 1, "0C 00 ", ""},
      {L"operator <", 1, "0E 02 ", ""},
      {L"operator :=", 1, "03 FF ", ""},
      {L"operator -", 0, "0D 01 ", ""},
      {L"operator <", 2, "0E 02 ", "内部エラー：Native なオブジェクトの不正な比較 operator 呼び出しです。"},
      {L"operator @", 1, "", "Native なクラスの不正な operator を呼び出そうとしています。"},
  };
  for (const auto& row : rows) {
    BVSClassInfo::MemberFunction* f = m.Member(number, row.name, {}, IntegerType(), P::kMember | P::kNative);
    BVSTypeInfo object(0, MakeTypeReference(new BVSStructure(number)));
    EObjArray<BVSTypeInfo> none;
    const std::uint32_t before = m.c.Output->GetCodeLength();
    const char* message = m.c.EmitMemberFunctionCall(number, object, f, none, row.explicitCount, 0, false);
    EXPECT_EQ(std::string(message != nullptr ? message : ""), row.message) << NameToUTF8(row.name);
    EXPECT_EQ(Hex(CodeFrom(*m.c.Output, before)), row.code) << NameToUTF8(row.name);
  }
  // Switched after the table, on the same class: the native instructions work on the object stack,
  // and in naked mode the operator is refused although its count of 1 is a valid one.
  m.c.NakedMode = 1;
  BVSClassInfo::MemberFunction* plus = m.Member(number, L"operator *", {}, IntegerType(), P::kMember | P::kNative);
  BVSTypeInfo object(0, MakeTypeReference(new BVSStructure(number)));
  EObjArray<BVSTypeInfo> none;
  EXPECT_STREQ(m.c.EmitMemberFunctionCall(number, object, plus, none, 1, 0, false),
               "naked モードで未対応の native オブジェクト操作です");
}

TEST(MemberCalls, NakedObjectsWithoutConstructorsAreCopiedByteForByte) {
  CallModule m(true);
  BVSClassInfo* vec = m.Class(L"Vec", BVSClassInfo::kNakedClass);
  // This size comes back below as the constant moved into r18, the length handed to memmove.
  vec->InstanceSize = 16;
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = 26;
  m.c.ControlNests.Add(nest);
  m.c.AddLocalVariable(nest, L"v", new BVSTypeInfo(BVSTypeInfo::kNaked, new BVSStructure(vec)));
  BVSTypeInfo object(BVSTypeInfo::kNaked, MakeTypeReference(new BVSStructure(vec)));
  // One live temporary, r16, holds the address of the object being built, so the compiler's next
  // free register is r17.
  m.c.TempRegisterCount = 1;
  OperandLocation::SetInRegister(object, 16);
  // A value that is not null and is not dereferenced here, so that finding null afterwards proves
  // that the call has written the result.
  BVSPrototypeInfo* chosen = reinterpret_cast<BVSPrototypeInfo*>(1);
  BVSSourceStream stream(L"v )");
  const std::uint32_t before = m.c.Output->GetCodeLength();
  ASSERT_EQ(m.c.CompileMemberFunctionCall(stream, vec, object, L"Vec", false, &chosen, 0), nullptr);
  EXPECT_EQ(chosen, nullptr);
  Expected e;
  e.out.EmitMoveImmediate(18, 16);
  // The three registers are memmove's arguments: r16 the destination, r17 the source v, r18 the 16
  // bytes to copy. They take 3 * 8 = 24 bytes of stack, which the caller removes.
  e.out.EmitPushRange(16, 3);
  e.out.EmitSyscall(L"memmove");
  e.out.EmitAddSP(24);
  const std::string code = Hex(CodeFrom(*m.c.Output, before));
  const std::string tail = Hex(e.Bytes());
  ASSERT_GE(code.size(), tail.size());
  // Only the end is compared, because the code that brings the address of v into r17 stands before
  // it.
  EXPECT_EQ(code.substr(code.size() - tail.size()), tail);
}

// A list of one number reads the same wherever it stands: in one module, lists of each width
// asked in turn and again (spaced differently, then with the options and the mode changed in
// between) say what a fresh module says of each.
TEST(MemberCalls, OneNumberListsAnswerAsInAFreshModule) {
  const struct {
    const wchar_t* list;
    bool naked;
    bool strict;
  } rows[] = {
      {L"7 )", false, true},     {L"300 )", false, true},   {L" 7 )", false, true},  {L"70000 )", false, true},
      {L"300)", false, true},    {L"0 )", false, true},     {L"7\t)", false, true},  {L"7 )", false, false},
      {L"300 )", false, false},  {L"7 )", true, true},      {L"300 )", true, true},  {L"7 )", false, true},
      {L"123456789 )", false, true}, {L"1234567890 )", false, true}, {L"07 )", false, true},
  };
  // One module for all rows, so it carries whatever earlier lists left in it. The text "7 )" comes
  // four times, as strict, loose, naked and strict again: an answer remembered by its text alone
  // would differ from the fresh module in one of them.
  CallModule warm;
  BVSClassInfo* box = warm.Class(L"Box");
  for (const auto& row : rows) {
    const std::string name = NameToUTF8(row.list);
    CallModule fresh(row.naked);
    BVSClassInfo* alone = fresh.Class(L"Box");
    if (!row.strict) fresh.c.Options &= ~BVSCompiler::kStrictType;
    warm.c.NakedMode = row.naked ? 1 : 0;
    warm.c.Options = fresh.c.Options;
    // Go is declared in neither module. Under strict typing the message therefore shows how wide
    // the number was taken to be, and under loose typing the bytes of the dynamic call show it.
    const MemberCall expected = CallMember(fresh, alone, L"Go", row.list);
    const MemberCall got = CallMember(warm, box, L"Go", row.list);
    EXPECT_EQ(got.message, expected.message) << name;
    EXPECT_EQ(Hex(got.code), Hex(expected.code)) << name;
  }
}

// Private and protected members of a native class are refused from outside it and called
// from a friend of it, as those of any class; its public ones are called from anywhere.
TEST(MemberCalls, RestrictedMembersOfANativeClassDependOnTheCaller) {
  CallModule m;
  BVSClassInfo* vault = m.Class(L"Vault", BVSClassInfo::kNative);
  m.Class(L"Pal");
  // Friendship is recorded by name on the class that grants it; Pal itself is not changed.
  vault->AddFriendClass(L"Pal");
  m.Member(vault, L"Open", {}, IntegerType());
  m.Member(vault, L"Seal", {}, IntegerType(), P::kMember | 0x200);
  m.Member(vault, L"Peek", {}, IntegerType(), P::kMember | 0x100);
  const struct {
    const wchar_t* scope;
    const wchar_t* name;
    const char* message;
  } rows[] = {
      {nullptr, L"Open", ""},
      {nullptr, L"Seal", "private なメンバ関数は呼び出すことが出来ません。"},
      {nullptr, L"Peek", "protected なメンバ関数は呼び出すことが出来ません。"},
      {L"Pal", L"Seal", ""},
      {L"Pal", L"Peek", ""},
      {L"Pal", L"Open", ""},
  };
  for (const auto& row : rows) {
    // Each row starts without a nest, or the friend's scope of one row would give its rights to
    // the next.
    m.c.ControlNests.RemoveAll();
    if (row.scope != nullptr) {
      auto* nest = new BVSCompiler::EControlNest;
      nest->Kind = 26;
      // The scope decides the rights here. The helper passes no access of its own, so the compiler
      // has to find Pal among the friends of Vault.
      nest->ScopeName = row.scope;
      m.c.ControlNests.Add(nest);
    }
    const std::string name = NameToUTF8(row.name) + (row.scope != nullptr ? " from a friend" : "");
    EXPECT_EQ(CallMember(m, vault, row.name, L")").message, row.message) << name;
  }
  m.c.ControlNests.RemoveAll();
}
