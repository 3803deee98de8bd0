// Scripts as a machine loads them: keys by base name, the error log, imports run once, and
// the declarations a script's top level makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth_fixture.h"
#include "code_dump.h"
#include "system/file/file_confinement.h"
#include "tests/fuzz/fuzz_memory_folder.h"

namespace CalmethTest {
namespace {

using Calmeth::CMObject;
using Calmeth::CMVirtualMachine;

// The base has built machine_ before the opener is added, and the destructor body takes the opener
// out before folder_ is destroyed, so the machine holds no pointer to a folder that is gone.
class ScriptLoading : public CalmethTestBase {
 protected:
  ScriptLoading() { machine_->AddFileOpener(&folder_); }
  ~ScriptLoading() override { machine_->RemoveFileOpener(&folder_); }

  // Compiles and runs the text; the error log and pending message tell the rest.
  Calmeth::CMScript *Run(const char *utf8, const wchar_t *name = L"main.cm") {
    // CompileScript is handed a pointer into this string, so the string has to outlive the call.
    SSystem::SString text;
    text.AssignUTF8(utf8);
    return machine_->CompileScript(ctx_, text.GetWideCharArray(), name);
  }
  std::string Member(const wchar_t *name) {
    CMObject *value = machine_->GetMember(ctx_, name);
    std::string text = TextOf(value);
    ctx_->ReleaseObject(value);
    return text;
  }
  // Joins the records as message@source:line:column[line text]; so that one comparison covers
  // every field and the number of records as well.
  std::string Log() {
    std::string out;
    for (const auto &record : machine_->GetErrorLog()) {
      out += Utf8(record.message) + "@" + Utf8(record.sourceName) + ":" + std::to_string(record.line) + ":" +
             std::to_string(record.column) + "[" + Utf8(record.lineText) + "];";
    }
    return out;
  }

  fuzz::MemoryFolder folder_;
};

// Both kinds of slash end a directory part, and a name ending in a slash leaves an empty key, as
// null does. Only part of "Ö.CM" is lowered: the ASCII letters change and the Ö stays.
TEST_F(ScriptLoading, KeysAreTheLowerCasedBaseName) {
  struct Row {
    const wchar_t *name;
    const char *key;
  } rows[] = {
      {L"Scripts/Scene/Title.SRC", "title.src"}, {L"title.src", "title.src"}, {L"dir\\TITLE.src", "title.src"},
      {L"Title.src", "title.src"},               {L"a/b/", ""},               {nullptr, ""},
      {L"Ä/Ö.CM", "Ö.cm"},
  };
  for (const Row &row : rows) EXPECT_EQ(Utf8(CMVirtualMachine::MakeScriptKey(row.name)), row.key);
}

// The first script gives y = twice(6) = 12 and the second z = twice(12) + 1 = 25, so both the
// function and the variable outlived the script that made them.
TEST_F(ScriptLoading, TheTopLevelDefinesIntoTheMachine) {
  ASSERT_NE(Run("var x = 6;\nfunction twice(a) { return a * 2; }\nvar y = twice(x);\n"), nullptr);
  EXPECT_EQ(PendingMessage(), "");
  EXPECT_EQ(Member(L"y"), "12");
  // A later script sees the earlier one's definitions.
  ASSERT_NE(Run("var z = twice(y) + 1;", L"second.cm"), nullptr);
  EXPECT_EQ(Member(L"z"), "25");
  // The first script ran under the default name main.cm. The directory and the capitals of this
  // name fall away in the key, so the lookup still finds it.
  EXPECT_NE(machine_->FindLoadedScript(L"other/Main.CM"), nullptr);
}

// The table answers the newer script of a key, while the functions the older one defined
// keep running its code.
TEST_F(ScriptLoading, FunctionsOfAReplacedScriptStillRun) {
  // The later name Same.CM has the same key as same.cm, so the second script takes the first one's
  // place in the table. The call counted(4) then adds 0 + 1 + 2 + 3 and gives 6 from the replaced
  // script's code.
  Calmeth::CMScript *first =
      Run("function counted(long n) { long s = 0; for (long i = 0; i < n; i++) { s = s + i; } return s; }", L"same.cm");
  ASSERT_NE(first, nullptr);
  Calmeth::CMScript *second = Run("var later = 1;", L"Same.CM");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(machine_->FindLoadedScript(L"same.cm"), second);
  ASSERT_NE(Run("var r = counted(4);", L"caller.cm"), nullptr);
  EXPECT_EQ(PendingMessage(), "");
  EXPECT_EQ(Member(L"r"), "6");
}

TEST_F(ScriptLoading, TokenizerErrorsGoToTheLogAndNothingRuns) {
  // The bracket left open on the second line fails the whole text before its first statement runs,
  // so the valid declaration of a leaves nothing behind and the key stays free.
  EXPECT_EQ(Run("var a = 1;\nvar b = (2;\n", L"bad.cm"), nullptr);
  EXPECT_EQ(Member(L"a"), "<none>");
  EXPECT_NE(Log().find("@bad.cm:"), std::string::npos) << Log();
  EXPECT_EQ(machine_->FindLoadedScript(L"bad.cm"), nullptr);
}

TEST_F(ScriptLoading, ImportsRunOnceAndAMissingOneIsLoggedAtTheImporter) {
  folder_.Put(u"lib/counter.cm", "count = count + 1;\n");
  // All three names reduce to the key counter.cm, so the file runs for the first import only and
  // count ends at 1. The second path was not put in the folder, yet it raises nothing because its
  // key is already loaded.
  Run("var count = 0;\nimport \"lib/counter.cm\";\nimport \"other/COUNTER.cm\";\nimport \"lib/counter.cm\";");
  EXPECT_EQ(PendingMessage(), "");
  EXPECT_EQ(Member(L"count"), "1") << Log();

  // The failed import raises an exception that ends the script at that statement, so the
  // declaration behind it does not run.
  Run("var before = 1;\n\n  import \"missing.cm\";\nvar after = 1;", L"importer.cm");
  EXPECT_EQ(PendingMessage(), "missing.cm を読み込めませんでした");
  EXPECT_EQ(Member(L"after"), "<none>");
  // Lines count from 1. The column is 0 although the statement is indented by two spaces, and the
  // line text keeps that indent. Comparing the whole log also shows that the imports above logged
  // nothing.
  EXPECT_EQ(Log(), "'missing.cm' を開けませんでした@importer.cm:3:0[  import \"missing.cm\";];");
}

// Counts what it is asked for and finds nothing.
class AskedOpener : public fuzz::MemoryFolder {
 public:
  // Notes the path first and then lets the empty base folder answer, so the machine goes on to its
  // include directories.
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override {
    asked.push_back(Utf8(SSystem::SString(path)));
    return fuzz::MemoryFolder::OpenFile(path, flags);
  }
  std::vector<std::string> asked;
};

TEST_F(ScriptLoading, IncludeDirectoriesOpenPlainFilesOnlyInsideTheHostsFolders) {
  AskedOpener opener;
  machine_->AddFileOpener(&opener);
  const std::string fixtures = std::string(RUXAL_FIXTURE_DIR) + "/calmeth";
  SSystem::SString folder;
  folder.AssignUTF8(fixtures.c_str());
  machine_->AddIncludeDirectory(folder.GetWideCharArray());
  // Outside every confinement root the folder gives nothing.
  SSystem::SetConfinementRoots({"/nonexistent-root"}, {});
  // A failed load leaves no script under the key, so the load below starts again from the openers.
  // That is why the opener is asked twice for the same name.
  EXPECT_EQ(machine_->LoadScript(ctx_, L"return_seven.cm"), nullptr);
  SSystem::SetConfinementRoots({fixtures}, {});
  ASSERT_NE(machine_->LoadScript(ctx_, L"return_seven.cm"), nullptr);
  EXPECT_EQ(TextOf(ctx_->GetReturnValue()), "7");
  // The roots are set through free functions and not on the machine, so they are cleared here to
  // keep them from reaching the tests that follow.
  SSystem::ClearConfinementRoots();
  // The machine's openers saw the bare name only, never the joined path.
  EXPECT_EQ(opener.asked, (std::vector<std::string>{"return_seven.cm", "return_seven.cm"}));
  // The opener is a local object, so the machine has to let go of it before the test returns.
  machine_->RemoveFileOpener(&opener);
}

TEST_F(ScriptLoading, AMissingFileFromAFreshContextIsLoggedWithoutAPlace) {
  EXPECT_EQ(machine_->LoadScript(ctx_, L"nowhere.cm"), nullptr);
  EXPECT_EQ(Log(), "'nowhere.cm' を開けませんでした@:0:0[];");
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
}

TEST_F(ScriptLoading, ATopLevelReturnEndsTheRunAndLeavesItsValue) {
  Run("var a = 1;\nreturn 7;\na = 2;");
  // Code 2 marks a return that reached the top level, while a stopped run shows 1. The assignment
  // behind the return is not reached, so a keeps 1.
  EXPECT_EQ(ctx_->GetCompletionCode(), 2);
  EXPECT_EQ(TextOf(ctx_->GetReturnValue()), "7");
  EXPECT_EQ(Member(L"a"), "1");
}

TEST_F(ScriptLoading, AStatementBudgetEndsEndlessPrograms) {
  // Bounded by the budget alone: without it these never end.
  for (const char *program : {"while (true) { }", "for (;;) ;", "do { } while (true);",
                              "var i = 0;\nwhile (true) { i++; }"}) {
    // The budget is set anew for each program because the one before has used it up. The
    // completion code and the exception are cleared below for the same reason: the next program
    // must start from a clean context.
    ctx_->SetStatementBudget(5000);
    Run(program);
    EXPECT_EQ(ctx_->GetCompletionCode(), 1) << program;
    ctx_->SetCompletionCode(0);
    ctx_->ClearPendingException();
  }
  ctx_->SetStatementBudget(-1);
}

// The last file, f299.cm, imports f300.cm, which is not in the folder. If the limit were not met
// within this chain, the pending message would name that missing file instead of the depth.
TEST_F(ScriptLoading, ScriptsImportingEachOtherStopAtTheLimit) {
  // Each file imports the next under a new name: no key repeats, so only depth can stop it.
  for (int i = 0; i < 300; ++i) {
    const std::string name = "f" + std::to_string(i) + ".cm";
    folder_.Put(std::u16string(name.begin(), name.end()), "import \"f" + std::to_string(i + 1) + ".cm\";\n");
  }
  Run("import \"f0.cm\";");
  EXPECT_EQ(PendingMessage(), "インポートの入れ子が深すぎます");
}

// Several results are sums built so that each part shows. Outer.C.k * 10 + Outer.S.k is 5 * 10 + 5
// = 55, and the overloads of m give 2 * 10 + 1 = 21, so a wrong choice of overload or scope
// changes a digit.
TEST_F(ScriptLoading, DeclarationsBuildClassesStructuresAndFunctions) {
  struct Row {
    const char *program;
    const char *result;  // the text of "result" afterwards
    const char *message;
  } rows[] = {
      {"class A;\nclass A { }\nclass A;\nvar result = A;", "A", ""},
      {"class A { }\nclass A { }", "<none>", "A クラスが二重定義されています"},
      {"class B { int x = 4; function get() { return x; } }\n"
       "class C extends B { function twice() { return get() * 2; } }\n"
       "var result = new C().twice();",
       "8", ""},
      {"class Outer;\nclass Outer.Inner;\nclass Outer { }\nvar result = Outer.Inner;", "Outer.Inner", ""},
      {"class Outer;\nclass Outer.Inner { }", "<none>", "クラス宣言の文末に ';' がありません"},
      {"var v = 1;\nclass v { }", "<none>", "v はクラスではありません"},
      {"class { }", "<none>", "クラス名が指定されていません"},
      {"class D extends 3 { }", "<none>", "派生元クラスの指定が不正です"},
      {"struct P { int x; }\nclass S2 extends P { }", "<none>", "クラスが構造体から派生しています"},
      {"class J implements 3 { }", "<none>", "実装インターフェースの指定が不正です"},
      {"struct P { int x; }\nclass K implements P { }", "<none>", "クラスが構造体から派生しています"},
      {"class Outer;\nclass Outer.Inner;\nclass Outer.Inner.Deep;\nvar result = Outer.Inner.Deep;", "Outer.Inner.Deep", ""},
      {"class E", "<none>", "クラス実装がありません"},
      {"struct P2 { int x; int y; }\nstruct Extra { double d; }\nstruct P3 extends P2, Extra { int z; }\n"
       "var result = P3;",
       "P3", ""},
      {"struct Q { int x; }\nstruct Q { int x; }", "<none>", "Q 構造体が二重定義されています"},
      // A structure declared in a class body, like a nested class, answers the class's names.
      {"class Outer { static int k = 5; class C { } struct S { int a; } }\nvar result = Outer.C.k * 10 + Outer.S.k;",
       "55", ""},
      {"struct R extends String { }", "<none>", "派生元構造体が不正です"},
      {"function f(a) { return a; }\nfunction void g() { }\nfunction int h() { return 1; }\n"
       "var result = f(h() + 2);",
       "3", ""},
      {"function f() { return 1; }\nfunction f() { return 2; }", "<none>", "f は二重定義です"},
      {"class M { function m(int a) { return 1; } function m(String s) { return 2; } }\n"
       "var result = new M().m(\"s\") * 10 + new M().m(5);",
       "21", ""},
      {"var t = 3;\nfunction t k() { }", "<none>", "関数の評価型が不正です"},
      {"function 3() { }", "<none>", "関数名がありません"},
      {"function k() ;", "<none>", "関数の実装がありません"},
  };
  for (const Row &row : rows) {
    // Each row gets a machine of its own because the rows reuse names such as A, Outer and P, and
    // a class left over from an earlier row would turn up as a second definition.
    CMVirtualMachine machine;
    machine.Initialize(0);
    SSystem::SString text;
    text.AssignUTF8(row.program);
    Calmeth::CMContext *ctx = machine.GetMainContext();
    machine.CompileScript(ctx, text.GetWideCharArray(), L"decl.cm");
    auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException());
    EXPECT_EQ(exception != nullptr ? Utf8(exception->GetMessage()) : "", row.message) << row.program;
    ctx->ClearPendingException();
    CMObject *result = machine.GetMember(ctx, L"result");
    // The member is a variable, so it is dereferenced to see whether it holds a class. A class is
    // shown by its full name, which tells Outer.Inner from Inner, and other values by their text.
    CMObject *target = result != nullptr ? result->Dereference() : nullptr;
    std::string shown = target != nullptr && target->GetKind() == Calmeth::kKindClass
                            ? Utf8(static_cast<Calmeth::CMClass *>(target)->GetFullName())
                            : TextOf(result);
    EXPECT_EQ(shown, row.result) << row.program;
    // The result belongs to this row's machine, so it is released before the machine goes out of
    // scope at the end of the round.
    ctx->ReleaseObject(result);
    machine.TerminateThreads();
  }
}

// A structure's further bases follow its first one, each at its own alignment, and its own
// fields come after them all.
TEST_F(ScriptLoading, FurtherBaseStructuresAreLaidOutAfterTheFirst) {
  CMVirtualMachine machine;
  machine.Initialize(0);
  SSystem::SString text;
  text.AssignUTF8("struct P2 { int x; int y; int w; }\nstruct Extra { double d; }\nstruct P3 extends P2, Extra { int z; }\n"
                  "var result = P3;");
  Calmeth::CMContext *ctx = machine.GetMainContext();
  machine.CompileScript(ctx, text.GetWideCharArray(), L"layout.cm");
  ASSERT_EQ(ctx->GetPendingException(), nullptr);
  CMObject *result = machine.GetMember(ctx, L"result");
  auto *p3 = result != nullptr ? BSLCast<Calmeth::CMStructuredPointerClass>(result->Dereference()) : nullptr;
  ASSERT_NE(p3, nullptr);
  const struct {
    const wchar_t *field;
    // The three ints of P2 take 12 bytes. The double of Extra needs a multiple of 8, so 12 is
    // rounded up to 16, and z follows at 16 + 8 = 24. Without w, the double would land on 8 with
    // or without rounding and the test would prove less.
    uint64_t offset;
  } rows[] = {{L"x", 0}, {L"y", 4}, {L"w", 8}, {L"d", 16}, {L"z", 24}};
  for (const auto &row : rows) {
    const Calmeth::CMStructuredPointerClass::FieldEntry *field = p3->FindField(row.field);
    ASSERT_NE(field, nullptr) << Utf8(SSystem::SString(row.field));
    EXPECT_EQ(field->offset, row.offset) << Utf8(SSystem::SString(row.field));
  }
  ctx->ReleaseObject(result);
  machine.TerminateThreads();
}

}  // namespace
}  // namespace CalmethTest
