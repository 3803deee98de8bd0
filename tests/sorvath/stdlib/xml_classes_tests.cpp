// The XML script classes through a declaring library of our own (as game data declares them):
// binding by name, parsing, the shared node model and writing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "tests/sorvath/stdlib/scratch_folder.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;
using SorvathTest::ScriptRun;

// Reads the fixture as raw bytes, so its line ends and UTF-8 text reach the compiler unchanged. A
// file that cannot be opened gives an empty string, and the scripts then run without the
// declarations.
std::string Declarations() {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/sorvath/xml_classes.svs", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Declarations and test code form one source text, declarations first, so the scripts below can
// name the classes without declaring them.
ScriptRun RunWithClasses(const std::string &code) { return RunScript(Declarations() + code); }

// XML nodes are charged to the machine's heap total: made, linked, given texts or parsed past it,
// the making raises OutOfMemoryException; what went is given back, so the same number of nodes
// fits again, and no more than the total's worth of them ever did.
TEST(SorvathXMLClasses, NodesAreChargedToTheMachinesHeapTotal) {
  // The limit is 4194304 bytes. At 200 bytes a step no more than 20971 steps fit, at 1024 bytes no
  // more than 4096, which keeps the endless loop in the script short.
  constexpr uint64_t kLimit = uint64_t{4} << 20;
  const struct {
    const char *name;
    // The step is pasted into the script's inner loop, so it may use that script's `root`, `text`
    // and `made`. It must leave what it makes reachable from `root`, or the memory would not add
    // up to the limit.
    const char *grow;    // grows the tree `root` by one step
    uint64_t leastBytes;  // what one step holds at the least: a node, or a text of 256 characters
  } rows[] = {
      {"new nodes linked by insertElement", "root.insertElement(0, new XMLDocument());", 200},
      {"texts on new nodes", "XMLDocument c = new XMLDocument(); c.setText(text); root.addElement(c);", 1024},
      {"attributes", "root.setAttrString(\"a\" + made, text);", 1024},
      {"parsed trees", "XMLDocParser p = new XMLDocParser(\"<a><b x='1'/>\" + text + \"</a>\"); root.addElement(p.parseDocument());", 1024},
  };
  for (const auto &row : rows) {
    Sorvath::SorvathLimits limits;  // read by the run's machine, put back after it
    limits.maxHeapBytes = kLimit;
    Sorvath::SetSorvathLimits(limits);
    // Doubling sixteen characters four times gives a text of 256. The inner loop has no end but
    // the exception, and `made` stands outside the try so that its count outlives the catch.
    // `counts` is allocated before the heap is filled. Setting `root` to null lets the first tree
    // go, so the second round shows whether its bytes came back.
    const auto ran = RunWithClasses(
        std::string("String text = \"0123456789abcdef\"; for (int i = 0; i < 4; i++) text = text + text;\n"
                    "long* counts = new long[2];\n"
                    "for (int round = 0; round < 2; round++) {\n"
                    "  XMLDocument root = new XMLDocument(); long made = 0;\n"
                    "  try { for (;;) { ") + row.grow + " made++; } } catch (Exception e) { }\n"
                    "  counts[round] = made; root = null;\n"
                    "}\n"
                    "Console.print(\"\" + counts[0] + \" \" + counts[1]);\n");
    EXPECT_EQ(ran.exitCode, 0) << row.name << ": " << ran.AllErrors();
    const size_t space = ran.out.find(' ');
    // The output must be two numbers with a space between them. Without the space the split below
    // would have no meaning, so the test stops here.
    ASSERT_NE(space, std::string::npos) << row.name << ": " << ran.out;
    const uint64_t first = std::stoull(ran.out.substr(0, space));
    const uint64_t second = std::stoull(ran.out.substr(space + 1));
    // More than 100 steps shows that the loop really grew a tree and was not stopped by some other
    // exception at its start.
    EXPECT_GT(first, 100u) << row.name << ": " << ran.out;
    // Had the nodes gone uncharged, more steps would have been made than the limit has room for,
    // and this product would exceed it.
    EXPECT_LE(first * row.leastBytes, kLimit) << row.name << ": " << ran.out;
    // The rounds may differ by five percent plus two steps: a first round of 1000 allows 948 to
    // 1052 in the second. Memory that was not given back would leave the second count far lower.
    EXPECT_NEAR(double(second), double(first), first * 0.05 + 2) << row.name;
  }
  // Limits are shared state outside this test, so default ones are set again before other tests
  // run.
  Sorvath::SetSorvathLimits({});
}

// Checks the two halves of binding: first how a native's symbol turns into a path, then that
// compiling the declarations gives a binding to each registered native whose path starts with
// XMLDoc.
TEST(SorvathXMLClasses, EveryDeclaredNativeIsBoundByItsPath) {
  using namespace Sorvath;
  // An underscore between class and member becomes a dot, and so does the one before a closing
  // number. The word smov stands for the operator :=, which a C++ symbol cannot spell. A name
  // without a number, as in the third line, gets no second dot.
  EXPECT_EQ(LVirtualMachine::NativeSymbolToName(U"XMLDocParser_operator_smov_2").Text(), U"XMLDocParser.operator :=.2");
  EXPECT_EQ(LVirtualMachine::NativeSymbolToName(U"XMLDocument_<init>_1").Text(), U"XMLDocument.<init>.1");
  EXPECT_EQ(LVirtualMachine::NativeSymbolToName(U"XMLDocument_getText").Text(), U"XMLDocument.getText");

  // The holder owns the machine, and `vm` is a plain reference into it, valid as long as the
  // holder keeps it.
  LObjPtr holder = LObjPtr::Adopt(new LVirtualMachine());
  auto &vm = *static_cast<LVirtualMachine *>(holder.Get());
  vm.Initialize();
  {
    // The callback appends to `errors` by reference, so the string is declared before the compiler
    // and outlives it. One reported line is enough to fail the check below.
    std::u32string errors;
    LCompilerToReceiveOutput compiler(&vm, nullptr, [&](const LString &line) { errors += line.Text(); });
    LString text;
    text.FromUtf8(Declarations());
    LSourceFile source(text);
    compiler.CompileSource(source);
    // The context is dropped while the machine it was made for still exists.
    compiler.m_spContext.reset();
    EXPECT_TRUE(errors.empty());
  }
  size_t natives = 0;
  for (const auto &[path, native] : vm.m_mapNativeFuncs) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that skips the natives of other classes.
    if (path.rfind(U"XMLDoc", 0) != 0) continue;
    ++natives;
    auto bound = vm.m_mapNativeBindings.find(path);
    // A path missing from the bindings and a path with an empty binding list both count as
    // unbound. The failure message gives the length of the path, as the path itself is UTF-32
    // text.
    EXPECT_TRUE(bound != vm.m_mapNativeBindings.end() && !bound->second.empty()) << LString(path.c_str()).Text().size();
  }
  // The exact count keeps the loop from passing with nothing to look at. It must be changed
  // together with the set of natives registered under XMLDoc.
  EXPECT_EQ(natives, 47u);
  vm.ReleaseAll();
}

// The first parse reads the whole text, so parsing again gives an empty document and adds no
// error. Assigning a parser to a parser copies errors and strictness, while assigning a string
// starts afresh with neither.
TEST(SorvathXMLClasses, AParserGoesOnWhereItStoppedAndCollectsItsMessages) {
  const auto ran = RunWithClasses(
      "XMLDocParser p = new XMLDocParser(\"<a><b></a>\");"
      "XMLDocument d = p.parseDocument(); long n = p.getErrorCount(); XMLDocument again = p.parseDocument();"
      "Console.print(d.getElementAt(0).getTag() + n + again.getElementCount() + p.getErrorCount() + \"|\" + p.getErrorMessage() + \"|\");"
      "XMLDocParser q = new XMLDocParser(); q.setStrictText(true); q := p;"
      "Console.print(q.getErrorCount() + \"\" + q.isStrictText() + q.getErrorMessage().length() + \" \");"
      "p.setStrictText(true); p := \"<z/>\"; Console.print(p.getErrorCount() + \"\" + p.isStrictText() + p.parseDocument().getElementAt(0).getTag());"
      "Console.print(\" \" + p.parseDocument().getElementCount() + (p.parseElement() == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // After the second bar, 1021 reads as one error, strict off (q had it on before the assignment)
  // and a message of 21 characters, its line feed included. Then 00z means no errors, strict off
  // and the new text parsed, and 01 means an empty document and a null element at the end of the
  // text.
  EXPECT_EQ(ran.out, "a101|<b> と </a> が対応していません\n|1021 00z 01");
}

// One node is put under two parents and reached through a copy as well. A change made through any
// of these ways must show in the others, since trees hold the node and not a copy of it.
TEST(SorvathXMLClasses, NodesAreSharedBetweenObjectsAndTrees) {
  const auto ran = RunWithClasses(
      "XMLDocument root = new XMLDocument(); root.setTag(\"r\"); XMLDocument c = root.createTagAs(\"c\");"
      "root.getElementAt(0).setTag(\"renamed\"); Console.print(c.getTag() + root.findElementPtr(c) + root.findElementPtr(null) + \" \");"
      "XMLDocument other = new XMLDocument(); other.addElement(c); c.setText(\"t\", 1);"
      "Console.print(other.getElementAt(0).getText() + root.getElementAt(0).getText() + \" \");"
      "root.setAttrString(\"b\", \"2\"); root.setAttrString(\"a\", \"1\"); root.addAttrOrder(\"b\");"
      "XMLDocument copy = new XMLDocument(root); copy.getElementAt(0).setTag(\"both\");"
      "XMLDocParser p = new XMLDocParser(); p.setStrictText(true);"
      "Console.print(root.getElementAt(0).getTag() + \" \" + p.serializeToString(root) + \" \" + p.serializeToString(copy));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The copy has the same child, hence "both" in each tree, but not the attribute order: the root
  // writes b first as it was told to, the copy falls back to order by name.
  EXPECT_EQ(ran.out, "renamed0-1 tt both <r b=\"2\" a=\"1\"><both/></r> <r a=\"1\" b=\"2\"><both/></r>");
}

// Each row is a script of its own with its exact output. In the insertion row, index -1 and index
// 99 both append and index 0 puts the node first, giving c, a, b, c, so the search for tag c from
// index 1 finds 3. In the cycle row, g refuses its ancestors and c refuses itself, which leaves
// the counts 0 and 1.
TEST(SorvathXMLClasses, IndexesAttributesAndTypesFollowTheirRules) {
  struct Row {
    const char *code;
    const char *printed;
  } rows[] = {
      {"XMLDocument e = new XMLDocument(); e.setAttrInteger(\"v\", -10, 16); Console.print(e.getAttrString(\"v\") + e.getAttrInteger(\"v\", 0, 16));", "-A-10"},
      {"XMLDocument e = new XMLDocument(); e.setAttrInteger(\"v\", 255, 16); e.setAttrNumber(\"n\", 0.5); Console.print(e.getAttrString(\"v\") + \" \" + e.getAttrNumber(\"n\"));", "FF 0.5"},
      {"XMLDocument e = new XMLDocument(); e.setType(-1); Console.print(\"\" + e.getType());", "4294967295"},
      {"XMLDocument e = new XMLDocument(); e.createTagAs(\"a\"); Console.print(\"\" + (e.getElementAt(-1) == null) + (e.getElementAt(1) == null) + (e.getElementAt(0) == null));", "110"},
      {"XMLDocument e = new XMLDocument(); e.createTagAs(\"a\"); e.removeElementAt(1); e.removeElementAt(-1); Console.print(\"\" + e.getElementCount());", "1"},
      {"XMLDocument e = new XMLDocument(); e.createTagAs(\"a\"); XMLDocument b = new XMLDocument(); b.setTag(\"b\"); XMLDocument c = new XMLDocument(); c.setTag(\"c\");"
       "e.insertElement(-1, b); e.insertElement(0, c); e.insertElement(99, c); Console.print(e.getElementAt(0).getTag() + e.getElementAt(2).getTag() + e.getElementAt(3).getTag() + e.findElement(1, \"c\", 1));",
       "cbc3"},
      {"XMLDocument e = new XMLDocument(); e.setAttrString(\"a\", \"1\"); e.addAttrOrder(\"a\");"
       "Console.print(\"\" + e.removeAttribute(\"a\") + e.hasAttribute(\"a\") + e.removeAttribute(\"a\") + e.getAttrString(\"a\", \"none\"));",
       "100none"},
      {"XMLDocument e = new XMLDocument(); e.setTag(\"n\"); XMLDocument c = e.createTagAs(\"c\"); XMLDocument g = c.createTagAs(\"g\");"
       "g.addElement(e); g.insertElement(0, c); c.addElement(c); Console.print(\"\" + g.getElementCount() + c.getElementCount());",
       "01"},
      // An assignment shares the source's children: one that holds the target is refused.
      {"XMLDocument a = new XMLDocument(); a.setTag(\"a\"); XMLDocument b = new XMLDocument(); b.setTag(\"b\"); b.addElement(a);"
       "a := b; Console.print(\"\" + a.getElementCount() + a.getTag());",
       "0a"},
      {"XMLDocument e = new XMLDocument(); XMLDocument x = e.createTagPathAs(\"a>b\"); Console.print(x.getTag() + (e.getTagPathAs(\"a>c\") == null) + (e.createTagPathAs(\"a>\") == null));", "b11"},
      {"XMLDocument e = new XMLDocument(); try { e.addElement(null); } catch (Exception x) { Console.print(x.toString()); }", "null ポインタを参照しています"},
      // The type counts as well as the tag; an equal node that is not the child is not found.
      {"XMLDocument e = new XMLDocument(); e.createTagAs(\"a\"); XMLDocument twin = new XMLDocument(); twin.setTag(\"a\");"
       "Console.print(\"\" + e.findElement(3, \"a\", 0) + e.findElement(1, \"a\", 0) + e.findElement(1, \"a\", 5) + e.findElementPtr(twin));",
       "-10-1-1"},
      // Numbers are written with sixteen digits and an exponent where one is shorter.
      {"XMLDocument e = new XMLDocument(); e.setAttrNumber(\"n\", 1.0 / 3.0); e.setAttrNumber(\"m\", 1.0e20);"
       "Console.print(e.getAttrString(\"n\") + \" \" + e.getAttrString(\"m\"));",
       "0.3333333333333333 1.E+20"},
      // Strict text takes no indent: a line feed stays a character reference alone.
      {"XMLDocParser p = new XMLDocParser(); String loose = p.encodeXMLString(\"a\\nb\", \"\\t\");"
       "p.setStrictText(true); Console.print(loose.length() + \" \" + p.encodeXMLString(\"a\\nb\", \"\\t\"));",
       "10 a&#10;b"},
  };
  // The script text is added to each failure, because the rows share these two checks.
  for (const Row &row : rows) {
    const auto ran = RunWithClasses(row.code);
    EXPECT_EQ(ran.exitCode, 0) << row.code << "\n" << ran.AllErrors();
    EXPECT_EQ(ran.out, row.printed) << row.code;
  }
}

class SorvathXMLFiles : public sorvath_library_test::ScratchFolder {};

// Saving must give byte for byte what serializing to a string gives, and a path that climbs out of
// the folder with ".." must be refused.
TEST_F(SorvathXMLFiles, SavedFilesHoldWhatSerializeToStringGives) {
  std::string code =
      "XMLDocument root = new XMLDocument(); root.setTag(\"r\"); root.createTagAs(\"a\"); root.createTagAs(\"b\");"
      "XMLDocument text = root.createTagAs(\"t\"); XMLDocument inner = new XMLDocument(); inner.setText(\"x y\\n\u00A0\"); text.addElement(inner);"
      "XMLDocParser p = new XMLDocParser();"
      "Console.print(\"\" + p.saveToFile(\"ROOT/doc.xml\", root) + p.saveToFile(\"ROOT/../out.xml\", root) + \"\\n\");"
      "Console.print(p.serializeToString(root));"
      "String encoded = p.encodeXMLString(\"a b\\n\u00A0<&>\"); Console.print(\"|\" + (p.decodeXMLString(encoded) == \"a b\\n\u00A0<&>\"));";
  // The search starts over after each replacement, so the folder's path must not contain the word
  // ROOT itself.
  for (size_t at; (at = code.find("ROOT")) != std::string::npos;) code.replace(at, 4, m_folder);
  const auto ran = RunWithClasses(code);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  const size_t line = ran.out.find('\n');
  ASSERT_NE(line, std::string::npos);
  // The save inside the folder answers 1, the one above it 0.
  EXPECT_EQ(ran.out.substr(0, line), "10");
  // The document has line feeds of its own, so it is cut between the first line feed and the last
  // bar, without either of them.
  const std::string written = ran.out.substr(line + 1, ran.out.rfind('|') - line - 1);
  // Binary mode keeps the CR LF pairs as they were written, on any platform.
  std::ifstream in(m_folder + "/doc.xml", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), written);
  EXPECT_EQ(written.rfind("<r>\r\n\t<a/>\r\n\t<b/>\r\n", 0), 0u) << written;
  EXPECT_EQ(ran.out.substr(ran.out.rfind('|')), "|1");
}

// An XMLDocParser is a string parser: what it inherits from StringParser moves the very position
// the XML reader goes on from, and reads the text it parses from a file.
TEST_F(SorvathXMLFiles, TheInheritedStringParserMembersWorkOnTheSameParser) {
  {
    // The inner block closes the stream, so the text is on disk before the script loads it.
    std::ofstream out(m_folder + "/in.xml", std::ios::binary);
    out << "  <a x='1'/><b/>";
  }
  std::string code =
      "XMLDocParser p = new XMLDocParser(\"  <z/>\"); long start = p.getIndex(); p.passSpace();"
      "Console.print(\"\" + start + p.getIndex() + p.parseDocument().getElementAt(0).getTag() + p.getIndex() + \" \");"
      "p.seekIndex(99); Console.print(\"\" + p.parseDocument().getElementCount() + p.getErrorCount() + \" \");"
      "XMLDocParser f = new XMLDocParser(); Console.print(\"\" + f.loadTextFile(\"ROOT/in.xml\"));"
      "XMLDocument d = f.parseDocument(); Console.print(d.getElementAt(0).getAttrString(\"x\") + d.getElementAt(1).getTag());"
      "f := \"<c/>\"; Console.print(\" \" + f.getIndex() + f.parseDocument().getElementAt(0).getTag());";
  for (size_t at; (at = code.find("ROOT")) != std::string::npos;) code.replace(at, 4, m_folder);
  const auto ran = RunWithClasses(code);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Skipping white space moves the index from 0 to 2, and parsing the tag moves it to 6, the end
  // of the text. Seeking to 99, past the end, gives an empty document and no error. The file loads
  // and yields x and the second tag b, and the assigned string puts the index back to 0.
  EXPECT_EQ(ran.out, "02z6 00 11b 0c");
}

}  // namespace
