// XMLDocParser.saveToFile replaces its file only once the whole text is written: a failed save
// (a tree deeper than the parser reads back, a disc that fills half-way) keeps the previous
// file byte for byte and leaves nothing beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/stdlib/xml/l_xml_doc_parser.h"
#include "tests/sorvath/stdlib/scratch_folder.h"
#include "tests/sorvath/stdlib/script_run.h"
#include "tests/support/short_write.h"

namespace {

std::string XmlDeclarations() {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/sorvath/xml_classes.svs", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SorvathXMLSaves : public sorvath_library_test::ScratchFolder {
 protected:
  // Saves a chain of `depth` nested tags to the file; what saveToFile answered (1 or 0).
  std::string SaveChain(uint32_t depth) {
    const std::string code = XmlDeclarations() +
                             "XMLDocument top = new XMLDocument(); top.setTag(\"t\"); XMLDocument at = top;"
                             "for (int i = 1; i < " + std::to_string(depth) + "; ++i) at = at.createTagAs(\"t\");"
                             "XMLDocParser p = new XMLDocParser(); Console.print(\"\" + p.saveToFile(\"" +
                             m_folder + "/doc.xml\", top));";
    const auto ran = SorvathTest::RunScript(code);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    return ran.out;
  }
  std::string Bytes() const {
    std::ifstream in(m_folder + "/doc.xml", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(m_folder)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(SorvathXMLSaves, AFailedSaveKeepsThePreviousFile) {
  const uint32_t cap = Sorvath::MaxSorvathNestingDepth();
  struct Row {
    const char *name;
    uint32_t depth;
    size_t writeBudget;  // bytes the disc takes; 0 for no limit
  };
  const Row rows[] = {
      {"a tree one level deeper than the parser takes", cap + 1, 0},
      {"a tree far deeper than the parser takes", 5000, 0},
      {"a write cut half-way", 40, 25},
  };
  for (const Row &row : rows) {
    ASSERT_EQ(SaveChain(3), "1") << row.name;
    const std::string before = Bytes();
    ASSERT_FALSE(before.empty());
    std::string answered;
    if (row.writeBudget != 0) {
      ruxal_test::ShortWrites cut(row.writeBudget);
      answered = SaveChain(row.depth);
      EXPECT_TRUE(cut.HasCut()) << row.name;
    } else {
      answered = SaveChain(row.depth);
    }
    EXPECT_EQ(answered, "0") << row.name;
    EXPECT_EQ(Bytes(), before) << row.name;
    EXPECT_EQ(Names(), std::vector<std::string>{"doc.xml"}) << row.name;
  }
}

// The bound is the parser's own: the deepest tree saved reads back without an error, and one
// level more is what the parser refuses.
TEST_F(SorvathXMLSaves, TheDeepestTreeSavedIsTheDeepestTheParserReads) {
  const uint32_t cap = Sorvath::MaxSorvathNestingDepth();
  ASSERT_EQ(SaveChain(cap), "1");
  Sorvath::LString text;
  text.FromUtf8(Bytes());
  Sorvath::LXMLDocParser reader(text);
  reader.ParseDocument();
  EXPECT_EQ(reader.errorCount, 0u);

  std::string deeper;
  for (uint32_t i = 0; i <= cap; ++i) deeper += "<t>";
  for (uint32_t i = 0; i <= cap; ++i) deeper += "</t>";
  text.FromUtf8(deeper);
  reader.AssignText(text);
  reader.ParseDocument();
  EXPECT_NE(reader.errorCount, 0u);
}

}  // namespace
