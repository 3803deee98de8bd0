// Try, Catch, EndTry and Throw: the legacy frame and call bytes, the naked handler and clause
// names, and the refusals.
#include "tests/lindrel/compiler/statements/flow_fixture.h"

using flowtest::FlowFixture;
using flowtest::Hex;

namespace {

// The 8-byte operand of a symbol reference: 0x80000000 and the text's number.
bool IsSymbolOperand(const std::vector<std::uint8_t>& code, std::size_t at) {
  // The size test comes first, so short code gives false instead of a read past the end. The
  // marker is little-endian, hence 80 in the fourth byte; the four bytes of the number are not
  // compared.
  return at + 8 <= code.size() && code[at] == 0 && code[at + 1] == 0 && code[at + 2] == 0 && code[at + 3] == 0x80;
}

}  // namespace

TEST(FlowExceptions, LegacyThrowCallsTheCatchSpace) {
  FlowFixture f(false, L"void f()");
  ASSERT_EQ(f.Lines({L"Throw ( 1 )"}), "");
  const std::vector<std::uint8_t> code = f.Body();
  // The sum is the 7-byte push of 1, 08 with its 5 further bytes, the symbol operand and the
  // closing 09 03. It is asserted because the slices below need that length.
  ASSERT_EQ(code.size(), 7u + 6u + 8u + 2u) << Hex(code);
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(code.begin(), code.begin() + 13)), "02 00 04 01 00 00 00 08 00 01 00 00 00 ");
  EXPECT_TRUE(IsSymbolOperand(code, 13));
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(code.end() - 2, code.end())), "09 03 ");
  // Throw marks the block as left, just as a Return does, since control does not go on to the next
  // statement.
  EXPECT_EQ(f.Function()->BranchReturned, 1);
}

TEST(FlowExceptions, LegacyTryFrameAndCatchSpace) {
  FlowFixture f(false, L"void f()");
  ASSERT_EQ(f.Lines({L"Try"}), "");
  // The handler field is the last dword Try writes, so its offset has to be taken before Catch
  // appends more code.
  const std::uint32_t handlerField = f.c.Output->GetCodeSize() - 4;
  ASSERT_EQ(f.Lines({L"Catch ( Integer e )"}), "");
  const std::uint32_t catchSpace = f.c.Output->GetCodeSize();
  ASSERT_EQ(f.Lines({L"EndTry"}), "");
  const std::vector<std::uint8_t> code = f.Body();
  // 04 "@TRY" -1, 0, handler; 06 over the clause; 04 "@CATCH" 1, Integer e; 05; 05.
  ASSERT_GE(code.size(), 18u + 5u);
  EXPECT_EQ(code[0], 0x04);
  EXPECT_TRUE(IsSymbolOperand(code, 1));
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(code.begin() + 9, code.begin() + 14)), "FF FF FF FF 00 ");
  // Try's frame is 18 bytes long: 04, the 8-byte symbol, the dword -1, a zero byte and the 4-byte
  // handler field. The clause's jump follows at once.
  const std::uint32_t jumpAt = 18;
  EXPECT_EQ(code[jumpAt], 0x06);
  // The handler displacement counts from its field's end to the code after the jump over the clause.
  const std::uint32_t handler = f.c.Output->ReadDword(handlerField);
  // Offsets from Output count from the start of the module's code and indexes into code from the
  // body, hence bodyStart. The field ends at 18 and the target is 23, so the displacement is 5,
  // the size of the jump.
  EXPECT_EQ(handlerField + 4 + handler, f.bodyStart + jumpAt + 5);
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(code.end() - 2, code.end())), "05 05 ");
  // The jump over the clause lands after the first 05 (the clause's space), on the second.
  const std::uint32_t over = f.c.Output->ReadDword(f.bodyStart + jumpAt + 1);
  EXPECT_EQ(f.bodyStart + jumpAt + 5 + over, f.c.Output->GetCodeSize() - 1);
  // Catch must have written something after the jump: the opening of the clause's own space.
  EXPECT_LT(f.bodyStart + jumpAt + 5, catchSpace);
  EXPECT_EQ(f.c.ControlNests.GetLength(), 1u);
}

TEST(FlowExceptions, NakedHandlerAndClauseNames) {
  FlowFixture f(true);
  // The generated names are built on the function's scope name, so the lookups below need it as a
  // prefix.
  const std::wstring scope = f.Function()->ScopeName.GetText();
  // The number after @ counts the Try blocks of the function and the one after > the clauses
  // within a Try. The second Try's only clause is therefore <try_catch@2>1.
  ASSERT_EQ(f.Lines({L"Try", L"Catch ( ... )", L"Catch ( ... )", L"EndTry", L"Try", L"Catch ( ... )", L"EndTry"}),
            "");
  for (const wchar_t* suffix : {L"::<try_handler@1>", L"::<try_handler@2>"}) {
    // Handlers are looked up among the compiler's inline functions, while clauses and final exits
    // are found in the output module.
    EXPECT_NE(f.c.InlineFunctions.FindValue((scope + suffix).c_str()), nullptr) << NameToUTF8(suffix);
  }
  for (const wchar_t* suffix : {L"::<try_catch@1>1", L"::<try_catch@1>2", L"::<try_catch@2>1",
                                L"::<try_final_exit@1>", L"::<try_final_exit@2>"}) {
    EXPECT_NE(f.c.Output->FindFunction((scope + suffix).c_str()), nullptr) << NameToUTF8(suffix);
  }
  EXPECT_EQ(f.c.ControlNests.GetLength(), 1u);
  EXPECT_TRUE(f.c.errors.empty()) << f.c.FirstError();
}

TEST(FlowExceptions, Refusals) {
  struct Case {
    bool naked;
    std::initializer_list<const wchar_t*> lines;
    std::int32_t block;
    const char* message;
  };
  // The third Try row shows a limit of legacy code: it takes one Catch per Try, while the naked
  // test above compiles two. In rows of several lines the last one is meant to fail, since Lines
  // reports the first failure.
  const Case cases[] = {
      {false, {L"Try"}, 14, "Class ブロックの中で Try 文が記述されています。"},
      {false, {L"Try"}, 16, "Namespace ブロックの中で Try 文が記述されています。"},
      {false, {L"Catch ( )"}, -1, "Catch 文に対応する Try 文がありません。"},
      {false, {L"Try", L"EndTry"}, -1, "EndTry 文に対応する Catch 文がありません。"},
      {false, {L"Try", L"Catch ( )", L"Catch ( )"}, -1, "Catch 文に対応する Try 文がありません。"},
      {false, {L"Try", L"Catch"}, -1, "Catch 文に引数リストが指定されていません。"},
      {false, {L"Throw 1"}, -1, "Throw 文に引数が指定されていません"},
      {true, {L"Try", L"Catch ( Integer& e )"}, -1, "参照型を受け取ることはできません"},
      {true, {L"Try", L"Catch ( Integer e )"}, -1, "naked クラスしか Catch できません"},
      {true, {L"Try", L"Catch ( Integer* e )"}, -1, "ポインタ型を受け取ることはできません"},
      {true, {L"Try", L"Catch ( Integer[3] e )"}, -1, "配列型を受け取ることはできません"},
      {true, {L"Try", L"Catch ( Array e )"}, -1, "naked クラスしか Catch できません"},
      {true, {L"Try", L"Catch ( ... "}, -1, "Catch 文の '(' に対応する ')' が見つかりません"},
  };
  for (const Case& k : cases) {
    FlowFixture f(k.naked, k.naked ? L"Integer f()" : L"void f()");
    if (k.block >= 0) f.c.CurrentBlock = k.block;
    EXPECT_EQ(f.Lines(k.lines), k.message) << NameToUTF8(*(k.lines.end() - 1));
  }
  FlowFixture n(true);
  // Naked code gets past the missing parentheses that legacy code refuses, and fails on the type
  // of the value instead. The message has more text before this part, so only the fixed part is
  // searched for.
  const std::string m = n.Lines({L"Throw 1"});
  EXPECT_NE(m.find(" は throw 出来ない型です"), std::string::npos) << m;
}
