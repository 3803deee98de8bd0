// Listings of compiled code, pinned as golden lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler_test_support.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/vm/rxs_code_format.h"
#include "rxs2/vm/rxs_disassembler.h"

namespace {

using namespace RXS;

// Compiles short scripts, or puts hand-made code words into a compiled context, and compares the
// disassembler's output with golden lines. List drives the usual path: it compiles the source,
// takes the block's top-level context, hands it to Disassemble with a word range and collects the
// lines it is called back with. The golden lines hold exact word offsets, constant numbers and
// source line numbers, so a change to instruction sizes or code generation moves them.
class Disassembler : public rxs2test::CompilerWorld {
 protected:
  std::vector<std::string> List(const std::u16string &source, int32_t start = 0, int32_t end = 0) {
    std::vector<std::string> lines;
    CompileWith(u"x", source.c_str(), [&](tRXSScriptBlock *block) {
      CompileScript(block, source.c_str(), false, false);
      auto *top = static_cast<tRXSInterCodeContext *>(block->TopLevel());
      // A failed assertion returns from the lambda alone, so List still returns, with no lines.
      ASSERT_NE(top, nullptr);
      Disassemble(*top, start, end, [&](const std::u16string &line) { lines.push_back(rxs2test::U8(line)); });
    });
    return lines;
  }
};

const std::u16string kSource = u"var a = 1;\nvar b = [a, 'x'];\n\n\n\nb.c += a;\nb.f(a, b*);";

TEST_F(Disassembler, ListsInstructionsWithTheirSourceLines) {
  // A gap of three or more lines shows only the last three up to the instruction's line.
  const std::vector<std::string> expected = {
      "#(1) var a = 1;",
      "0 const %1, *0\t// *0 = (int)1",
      "3 spds %-1.*1, %1\t// *1 = (string)\"a\"",
      "#(2) var b = [a, 'x'];",
      "7 global %1",
      "9 gpd %2, %1.*2\t// *2 = (string)\"Array\"",
      "13 new %1, %2()",
      "17 const %2, *3\t// *3 = (int)0",
      "20 gpd %3, %-2.*1\t// *1 = (string)\"a\"",
      "24 spis %1.%2, %3",
      "28 inc %2",
      "30 const %3, *4\t// *4 = (string)\"x\"",
      "33 spis %1.%2, %3",
      "37 inc %2",
      "39 spds %-1.*5, %1\t// *5 = (string)\"b\"",
      "#(4) ",
      "#(5) ",
      "#(6) b.c += a;",
      "43 gpd %1, %-2.*1\t// *1 = (string)\"a\"",
      "47 gpd %2, %-2.*5\t// *5 = (string)\"b\"",
      "51 addpd %0, %2.*6, %1\t// *6 = (string)\"c\"",
  };
  auto lines = List(kSource);
  // The golden lines are only a prefix, since the call and the final ret come after them; the
  // check also keeps lines[i] in range.
  ASSERT_GT(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  // The expanded call's list, then its data comment.
  bool sawCall = false;
  for (const std::string &l : lines)
    if (l.find("calld %0, ") != std::string::npos) {
      sawCall = true;
      EXPECT_NE(l.find("(%"), std::string::npos) << l;
      EXPECT_NE(l.find("*)\t// "), std::string::npos) << l;
    }
  EXPECT_TRUE(sawCall);
  // Cutting at the first space drops the word offset, so the check holds wherever the code ends.
  EXPECT_EQ(lines.back().substr(lines.back().find(' ')), " ret");
}

TEST_F(Disassembler, RangesStartAtAnInstructionAndEndAtTheCode) {
  EXPECT_EQ(List(kSource, 43, 47), (std::vector<std::string>{"#(6) b.c += a;", "43 gpd %1, %-2.*1\t// *1 = (string)\"a\""}));
  EXPECT_TRUE(List(kSource, 43, 43).empty());
  // An end of zero or below means the end of the code, while the equal non-zero bounds above give
  // an empty range.
  EXPECT_EQ(List(kSource, 0, -5), List(kSource));
}

// Jump targets are absolute word offsets. The two-word jmp at 32 ends at 34, which is where jnf
// leaves the loop, and it goes back to 13, where the condition's constant is loaded again.
TEST_F(Disassembler, CodeBackOnAnEarlierLineShowsThatLineOnce) {
  // The loop's step is placed after its body: its line is shown again, once for its two
  // instructions, and the forward run goes on from where it was.
  const std::vector<std::string> expected = {
      "#(1) var a = 0;",
      "0 const %1, *0\t// *0 = (int)0",
      "3 spds %-1.*1, %1\t// *1 = (string)\"a\"",
      "#(2) for (var i = 0; i < 2;",
      "7 const %1, *0\t// *0 = (int)0",
      "10 cp %-3, %1",
      "13 const %1, *2\t// *2 = (int)2",
      "16 clt %-3, %1",
      "19 jnf 000000034",
      "#(3) i += 1)",
      "#(4) {",
      "#(5) a += i;",
      "21 addpd %0, %-2.*1, %-3\t// *1 = (string)\"a\"",
      "#(3) i += 1)",
      "26 const %1, *3\t// *3 = (int)1",
      "29 add %-3, %1",
      "#(6) }",
      "32 jmp 000000013",
  };
  auto lines = List(u"var a = 0;\nfor (var i = 0; i < 2;\ni += 1)\n{\na += i;\n}\n");
  // Code after the jump is not pinned. Taking the smaller size keeps resize from padding a short
  // listing with empty strings.
  lines.resize(std::min(lines.size(), expected.size()));
  EXPECT_EQ(lines, expected);
}

// Instruction forms that compiled code seldom shows, listed from hand-made words in a context
// without a data area: no line has a comment.
TEST_F(Disassembler, HandMadeWordsListInTheirPrintForms) {
  const int32_t R = kOperandScale;
  // Register operands are scaled by R, while counts and argument kinds are plain words. First
  // register 5 with count 3 prints as %5-%7. The unnamed expansion prints a bare star and ignores
  // its register word. The unknown 9999 is stepped over as one word, so ret is found at 31.
  const std::vector<int32_t> words = {
      VM_CCL, 5 * R, 3,                                                        // 0
      VM_CCL, 5 * R, 1,                                                        // 3
      VM_CALLD, 0, 1 * R, 0, kArgumentsExpanded, 2, kArgumentPlain, 3 * R, kArgumentExpandArray, 4 * R,  // 6
      VM_CALLD, 0, 1 * R, 0, kArgumentsOmitted,                                // 16
      VM_NEW, 5 * R, 6 * R, kArgumentsExpanded, 2, kArgumentExpandArray, 7 * R, kArgumentExpandUnnamed, 0,  // 21
      9999,                                                                    // 30
      VM_RET,                                                                  // 31
  };
  std::vector<std::string> lines;
  CompileWith(u"x", u"a;", [&](tRXSScriptBlock *block) {
    CompileScript(block, u"a;", false, false);
    auto *top = static_cast<tRXSInterCodeContext *>(block->TopLevel());
    ASSERT_NE(top, nullptr);
    top->CodeWords = words;
    // With no constants left, the name operand still prints as *0 but gets no comment.
    top->Constants.clear();
    Disassemble(*top, 0, 0, [&](const std::u16string &line) { lines.push_back(rxs2test::U8(line)); });
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"#(1) a;", "0 ccl %5-%7", "3 ccl %5-%5", "6 calld %0, %1.*0(%3, %4*)",
                                             "16 calld %0, %1.*0(...)", "21 new %5, %6(%7*, *)",
                                             "30 unknown instruction 9999", "31 ret"}));
}

}  // namespace
