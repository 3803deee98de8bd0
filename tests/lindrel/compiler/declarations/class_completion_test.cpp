// Class completion: naked layout and the naked/object checks, the generated destructor,
// constructor and "<delete>", the run-time cast vector, and the bodies and instances that
// wait for the class, by definition state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/lindrel/compiler/declarations/naked_classes.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;
using declarationtest::AddFunction;
using declarationtest::NakedClass;
using declarationtest::TypeOf;
using P = BVSPrototypeInfo;

namespace {

// The default-constructor test adds these bits together, so it covers the options as a group and
// not one by one.
constexpr std::uint32_t kAllFourOptions = BVSCompiler::kDefaultNaked | BVSCompiler::kCStyleCast |
                                          BVSCompiler::kCStyleBasicType | BVSCompiler::kCompatibleInt32;

// The image is declared before the compiler that receives its address, so it is destroyed after
// it. The nest stands for the open class block: it is handed to ControlNests, and the raw pointer
// stays here only so that tests can queue work on it.
struct Fixture {
  BVSExecutionImage image;
  RecordingCompiler c;
  BVSCompiler::EControlNest* nest = nullptr;
  Fixture() {
    c.BeginModule(&image, "m");
    nest = new BVSCompiler::EControlNest;
    nest->Kind = 14;
    c.ControlNests.Add(nest);
  }
  BVSTypeInfo* Type(const wchar_t* word) { return new BVSTypeInfo(0, c.FindBuiltinType(word)); }
  // Generated code is filed under its full name, such as "X::~X", so a hit means that completing
  // the class made that piece.
  bool HasPiece(const wchar_t* name) { return c.InlineFunctions.FindValue(name) != nullptr; }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const auto& w : c.warnings) out.push_back(w.message);
    return out;
  }
};

}  // namespace

// The size is rounded up to a multiple of the widest alignment: 7 with an Int32 member becomes 8,
// and 3 with only Int8 members stays 3. A virtual function raises the alignment to 8, so 12
// becomes 16 although the only member is an Int8.
TEST(ClassCompletion, NakedSizeAlignsToTheWidestMemberOrEightWithVirtuals) {
  struct Row {
    const char* name;
    std::vector<const wchar_t*> members;
    bool virtualFunction;
    std::int32_t size;
    std::int32_t expected;
  };
  const Row rows[] = {
      {"alignments 1, 2, 4", {L"Int8", L"Int16", L"Int32"}, false, 7, 8},
      {"a virtual function", {L"Int8"}, true, 12, 16},
      {"alignment 1 only", {L"Int8", L"Int8"}, false, 3, 3},
  };
  for (const Row& row : rows) {
    Fixture f;
    BVSClassInfo* x = NakedClass(f.image, L"X");
    for (const wchar_t* word : row.members) x->AddMemberVariable(L"m", f.Type(word));
    if (row.virtualFunction) {
      ASSERT_EQ(AddFunction(x, L"f", P::kVirtual | P::kNakedCall), nullptr);
      x->VirtualSlotDecided = 1;
    }
    // Set after the members are added, so that the size being rounded is the row's own and not one
    // left by AddMemberVariable.
    x->InstanceSize = row.size;
    ASSERT_EQ(f.c.CompleteClass(x), nullptr) << row.name;
    EXPECT_EQ(x->InstanceSize, row.expected) << row.name;
  }
  // The same 7 bytes and an Int32 member as in the first row, but the structure flag keeps the
  // size from being rounded to 8.
  Fixture f;
  BVSClassInfo* s = NakedClass(f.image, L"S");
  s->Flags |= BVSClassInfo::kStructure;
  s->AddMemberVariable(L"a", f.Type(L"Int32"));
  s->InstanceSize = 7;
  ASSERT_EQ(f.c.CompleteClass(s), nullptr);
  EXPECT_EQ(s->InstanceSize, 7) << "a Structure keeps the size its members gave it";
}

// Deriving across the two kinds only warns, in either direction, and the class still completes.
// Holding an object inside a naked class is an error that CompleteClass returns.
TEST(ClassCompletion, MixingNakedAndObjectClasses) {
  Fixture f;
  BVSClassInfo* object = NakedClass(f.image, L"O", {}, false);
  BVSClassInfo* naked = NakedClass(f.image, L"N");
  BVSClassInfo* fromObject = NakedClass(f.image, L"NO", {object});
  ASSERT_EQ(f.c.CompleteClass(fromObject), nullptr);
  BVSClassInfo* fromNaked = NakedClass(f.image, L"ON", {naked}, false);
  ASSERT_EQ(f.c.CompleteClass(fromNaked), nullptr);
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"naked クラスが object クラスから派生しています",
                                                    "object クラスが naked クラスから派生しています"}));

  BVSClassInfo* holder = NakedClass(f.image, L"H");
  // The count alone triggers the refusal; no object member has to be added.
  holder->ObjectMemberCount = 1;
  EXPECT_STREQ(f.c.CompleteClass(holder), "naked クラスに object が含まれています");
  // The refused class also loses its naked state, so later code sees it as an object class.
  EXPECT_FALSE(holder->IsNaked());
}

// X holds a member whose class has a destructor, so X needs one too. It is generated only when X
// declares none, while "<delete>" appears only beside a virtual destructor.
TEST(ClassCompletion, GeneratedDestructorAndDelete) {
  struct Row {
    const char* name;
    std::uint32_t destructorFlags;  // 0: no destructor of its own, but a destructible member
    bool defaultDestructor;
    bool deleteFunction;
  };
  const Row rows[] = {
      {"no destructor", 0, true, false},
      {"virtual naked destructor", P::kVirtual | P::kNakedCall, false, true},
      {"plain destructor", P::kNakedCall, false, false},
  };
  for (const Row& row : rows) {
    Fixture f;
    // Even at level 0 the generated destructor is announced, which is why the first row still
    // expects one warning.
    f.c.WarningLevel = 0;
    BVSClassInfo* member = NakedClass(f.image, L"M");
    ASSERT_EQ(AddFunction(member, L"~M", P::kNakedCall), nullptr);
    BVSClassInfo* x = NakedClass(f.image, L"X");
    x->AddMemberVariable(L"m", new BVSTypeInfo(0, TypeOf(member)));
    if (row.destructorFlags != 0) { ASSERT_EQ(AddFunction(x, L"~X", row.destructorFlags), nullptr); }
    ASSERT_EQ(f.c.CompleteClass(x), nullptr) << row.name << ": " << f.c.FirstError();
    EXPECT_EQ(f.HasPiece(L"X::~X"), row.defaultDestructor) << row.name;
    EXPECT_EQ(f.HasPiece(L"X::<delete>"), row.deleteFunction) << row.name;
    EXPECT_EQ(f.Warnings().size(), row.defaultDestructor ? 1u : 0u) << row.name;
    EXPECT_TRUE(f.c.errors.empty()) << row.name << ": " << f.c.FirstError();
    EXPECT_EQ(f.c.ControlNests.GetLength(), 1u) << row.name << ": only the class block stays open";
  }
}

// The constructor is generated in both runs, because member M has one that must be called; the
// options decide only whether the notice is given.
TEST(ClassCompletion, DefaultConstructorNoticeDependsOnTheFourOptions) {
  for (const bool quiet : {false, true}) {
    Fixture f;
    if (quiet) f.c.Options |= kAllFourOptions;
    f.c.WarningLevel = 2;
    BVSClassInfo* member = NakedClass(f.image, L"M");
    ASSERT_EQ(AddFunction(member, L"M", P::kNakedCall), nullptr);
    BVSClassInfo* x = NakedClass(f.image, L"X");
    x->AddMemberVariable(L"m", new BVSTypeInfo(0, TypeOf(member)));
    ASSERT_EQ(f.c.CompleteClass(x), nullptr) << f.c.FirstError();
    EXPECT_TRUE(f.HasPiece(L"X::X"));
    if (quiet) {
      EXPECT_TRUE(f.Warnings().empty());
    } else {
      EXPECT_EQ(f.Warnings(),
                (std::vector<std::string>{"X クラスに構築関数がありません。デフォルトの構築関数が生成されます。"}));
    }
  }
  // An Integer member needs no construction, so there is neither a generated constructor nor a
  // notice, even without the options.
  Fixture f;
  BVSClassInfo* plain = NakedClass(f.image, L"Plain");
  plain->AddMemberVariable(L"n", f.Type(L"Integer"));
  ASSERT_EQ(f.c.CompleteClass(plain), nullptr);
  EXPECT_FALSE(f.HasPiece(L"Plain::Plain"));
  EXPECT_TRUE(f.Warnings().empty());
}

// The vector is an 8-byte head that starts with the number of parts, then 8 bytes for each part.
// Three parts give 8 + 3 * 8 = 32 bytes, with entries at 8, 16 and 24. The offset is the second
// half of an entry, so A's is read at 12 and B's at 20.
TEST(ClassCompletion, RunTimeCastVectorListsEveryPartOnce) {
  Fixture f;
  BVSClassInfo* a = NakedClass(f.image, L"A");
  a->AddMemberVariable(L"v", f.Type(L"Integer"));
  BVSClassInfo* b = NakedClass(f.image, L"B");
  BVSClassInfo* c = NakedClass(f.image, L"C", {a, b});
  ASSERT_EQ(f.c.CompleteClass(c), nullptr);
  BVSExecutionImageCompiler* piece = f.c.InlineFunctions.FindValue(L"C::<rtcvector>");
  ASSERT_NE(piece, nullptr);
  const std::vector<std::uint8_t> code = Code(*piece);
  ASSERT_EQ(code.size(), 8u + 3 * 8u) << Hex(code);
  EXPECT_EQ(code[0], 3);
  // Entries in cast-table order (A, B, C): class index, then the part's offset.
  EXPECT_EQ(code[12], 0);
  EXPECT_EQ(code[20], 8) << "B's part follows A's 8 bytes";
  EXPECT_EQ(piece->FindFunction(L"C::<rtcvector>")->entry.size, code.size());
  // Asking again for a name that already has a piece returns null, which is how a second vector is
  // avoided.
  EXPECT_EQ(f.c.CreateImageCompiler(L"C::<rtcvector>", 1), nullptr) << "made once";
}

// Completing the class moves it from state 1 to 2 and, when called again, from 2 to 3. Queued
// bodies and instances must survive the first call untouched and be used up by the second.
TEST(ClassCompletion, DelayedBodiesWaitForTheCompilingPass) {
  Fixture f;
  BVSClassInfo* x = NakedClass(f.image, L"X", {}, false);
  auto* body = new BVSCompiler::EDelayImplementation;
  auto* statement = new BVSCompiler::ETemplateStatement;
  statement->Code = 60;  // @Compile of a number: fails when run
  statement->Text = L"5";
  // This name and line have to come back in the error, to show that a delayed body is reported
  // where it was written.
  statement->SourceName = "b";
  statement->Line = 7;
  body->Statements.Add(statement);
  f.nest->DelayedImplementations.Add(body);
  // The second pass removes this name from the queue, and it adds no error of its own: both
  // entries expected below come from the delayed body.
  f.nest->PendingInstances.Add(new EWideString(L"NoAngle"));

  x->DefinitionState = 1;
  ASSERT_EQ(f.c.CompleteClass(x), nullptr);
  EXPECT_EQ(x->DefinitionState, 2);
  EXPECT_TRUE(f.c.errors.empty()) << "the declaring pass compiles no bodies";
  EXPECT_EQ(f.nest->PendingInstances.GetLength(), 1u);

  ASSERT_EQ(f.c.CompleteClass(x), nullptr);
  EXPECT_EQ(x->DefinitionState, 3);
  EXPECT_EQ(f.nest->PendingInstances.GetLength(), 0u);
  ASSERT_EQ(f.c.errors.size(), 2u);
  // The first entry names the class whose bodies are being compiled; the failure itself follows as
  // the second entry.
  EXPECT_EQ(f.c.errors[0].message, "X の実装");
  EXPECT_EQ(f.c.errors[1].file, "b");
  EXPECT_EQ(f.c.errors[1].line, 7);
}
