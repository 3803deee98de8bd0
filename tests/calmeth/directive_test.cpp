// Preprocessor lines as a script's author writes them: conditionals, constants and imports,
// and the messages a misplaced one reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth_fixture.h"
#include "code_dump.h"
#include "system/string/s_parser_error_interface.h"
#include "tests/fuzz/fuzz_memory_folder.h"

namespace CalmethTest {
namespace {

using Calmeth::CMScript;

// Parses short script texts and checks the nodes each leaves in the script, dumped as one line,
// and the messages reported on the way. Tokens() gives every text a new script and an emptied
// message list, and MessageText() then reads what that last text reported. The machine's compile
// context is not renewed between calls, so a name defined by one text is still defined in the next
// one of the same test.
class Messages : public SSystem::SParserErrorInterface {
 public:
  void ReportError(SSystem::SStringParser *, const wchar_t *message) override {
    list.push_back(Utf8(SSystem::SString(message)));
  }
  std::vector<std::string> list;
};

class DirectiveTest : public CalmethTestBase {
 protected:
  DirectiveTest() { machine_->AddFileOpener(&folder_); }
  // The machine belongs to the base class and outlives folder_, so the opener must be taken off
  // here, before the folder is destroyed.
  ~DirectiveTest() override { machine_->RemoveFileOpener(&folder_); }

  // The tokens of the text, tokenised where the machine tokenises scripts.
  std::string Tokens(const char *utf8) {
    // An open conditional carries over within a script, so each text gets a new one.
    script_ = std::make_unique<CMScript>();
    messages_.list.clear();
    SSystem::SString text;
    text.AssignUTF8(utf8);
    result_ = script_->ParseString(machine_->GetCompileContext(), text, &messages_);
    return DumpChildren(script_.get());
  }
  std::string MessageText() {
    std::string out;
    for (const std::string &m : messages_.list) out += (out.empty() ? "" : "|") + m;
    return out;
  }

  fuzz::MemoryFolder folder_;
  std::unique_ptr<CMScript> script_;
  Messages messages_;
  int32_t result_ = 0;
};

// Conditions can be computed: 3 - 3 is 0 and drops a, 3 - 2 is 1 and keeps b. An #else or #elif
// after the #else is reported and opens no region, so the d after it is dropped.
TEST_F(DirectiveTest, ConditionalsSelectLines) {
  struct Row {
    const char *source;
    const char *tokens;
    const char *messages;
  } rows[] = {
      {"#if 1\na\n#else\nb\n#endif\nc", "a c", ""},
      {"#if 0\na\n#else\nb\n#endif\nc", "b c", ""},
      {"#if 1\na\n#else\nb\n#else\nd\n#endif", "a", "#else に対応する #if がみつかりません"},
      {"#if 1\na\n#else\nb\n#elif 1\nd\n#endif", "a", "#elseif に対応する #if がみつかりません"},
      {"#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif", "b", ""},
      {"#if 0\na\n#elseif 0\nb\n#elseif 2 > 1\nc\n#endif", "c", ""},
      // Nothing inside an inactive region is evaluated, and its else stays inactive.
      {"#if 0\n#if missing()\na\n#else\nb\n#endif\n#endif\nc", "c", ""},
      {"#if 3 - 3\na\n#endif\n#if 3 - 2\nb\n#endif", "b", ""},
      {"#else\n#endif\n#elif 1\na", "a",
       "#else に対応する #if がみつかりません|#endif に対応する #if がみつかりません|"
       "#elseif に対応する #if がみつかりません"},
      {"#if 1\n#else x\n#endif y", "", "構文エラーです|構文エラーです"},
      {"#pragma once\n#importlib <gl>\na", "a", "不正なディレクティブです"},
      // A text that ends inside a conditional reports nothing.
      {"#if 0\na", "", ""},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Tokens(row.source), row.tokens) << row.source;
    EXPECT_EQ(MessageText(), row.messages) << row.source;
  }
}

TEST_F(DirectiveTest, ARegionLeftOpenGoesOnInTheNextTextOfTheScript) {
  Tokens("#if 0\na");
  SSystem::SString more;
  more.AssignUTF8("b\n#endif\nc");
  // Parsed into script_ directly, because Tokens() would replace the script and lose the open
  // region.
  script_->ParseString(machine_->GetCompileContext(), more, &messages_);
  EXPECT_EQ(DumpChildren(script_.get()), "c");
  EXPECT_TRUE(messages_.list.empty());
}

TEST_F(DirectiveTest, ADefinedNameBecomesItsValue) {
  EXPECT_EQ(Tokens("#define N 3\nx = N;"), "x op(=) i:3 op(;)");
  // The backslash carries the define onto a second line: with N still 3, 3 * 2 + 1 gives the
  // single token i:7.
  EXPECT_EQ(Tokens("#define M N * 2 + \\\n  1\nM"), "i:7");  // N stays defined
  // Defines take effect in inactive regions too.
  EXPECT_EQ(Tokens("#if 0\n#define K 5\n#endif\nK"), "i:5");
  EXPECT_EQ(MessageText(), "");
  Tokens("#define\n#define +x 1\n#define 9lives 9\n9lives");
  EXPECT_EQ(MessageText(), "マクロ変数名が不正です|マクロ変数名が不正です");
}

TEST_F(DirectiveTest, ADefineWithoutAScopeIsReported) {
  Messages sink;
  CMScript script;
  SSystem::SString text;
  text.AssignUTF8("#define N 3\nN");
  // Given ctx_ in place of the compile context, the define fails with a return of 1 and a message,
  // not a pending exception, and N stays a plain name.
  EXPECT_EQ(script.ParseString(ctx_, text, &sink), 1);
  ASSERT_EQ(sink.list.size(), 1u);
  EXPECT_EQ(sink.list[0], "名前空間が存在しない為、変数を作成できません");
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  EXPECT_EQ(DumpChildren(&script), "N");
}

TEST_F(DirectiveTest, AnImportAppendsTheFilesNodesAsANestedScript) {
  folder_.Put(u"lib.cm", "b c\n");
  folder_.Put(u"defs.cm", "#define LIB 1\n");
  // defs.cm holds only a define, so its nested script is empty, yet LIB is 1 in the text that
  // imports it.
  EXPECT_EQ(Tokens("a\n#import \"lib.cm\"\n#import <lib.cm>, utf-8\n#import 'defs.cm'\nLIB"),
            "a <b c> <b c> <> i:1");
  EXPECT_EQ(MessageText(), "");
  Calmeth::CMCode *nested = script_->GetChildAt(1);
  ASSERT_NE(BSLCast<CMScript>(nested), nullptr);
  EXPECT_EQ(Utf8(static_cast<CMScript *>(nested)->GetSourceName()), "lib.cm");

  struct Row {
    const char *source;
    const char *messages;
  } rows[] = {
      {"#import \"nope.cm\"", "'nope.cm' を開けません"},
      {"#import lib.cm", "構文エラーです"},
      {"#import \"lib.cm", "構文エラーです"},
      {"#import 'lib.cm' extra", "構文エラーです"},
  };
  for (const Row &row : rows) {
    Tokens(row.source);
    EXPECT_EQ(MessageText(), row.messages) << row.source;
    EXPECT_EQ(result_, 1) << row.source;
  }
}

TEST_F(DirectiveTest, FilesImportingThemselvesStopAtTheNestingLimit) {
  // Each file imports itself twice: without a total the tree would double at every level.
  folder_.Put(u"self.cm", "x\n#import \"self.cm\"\n#import \"self.cm\"\n");
  Tokens("#import \"self.cm\"");
  EXPECT_EQ(result_, 1);
  ASSERT_FALSE(messages_.list.empty());
  // Just the first message is compared, as the other imports may report more.
  EXPECT_EQ(messages_.list[0], "インポートの入れ子が深すぎます");
}

}  // namespace
}  // namespace CalmethTest
