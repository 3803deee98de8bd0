// A scene file as XML editors save it (tools/make_foreign_file_fixtures.py), in UTF-8 with a
// signature and in UTF-16 of both byte orders: declaration, comment and instruction before the
// root, a document type with an internal subset, CR LF and lone CR line ends, single quotes,
// spaces around '=', a reference beyond U+FFFF and a CDATA section. Callers read every such file
// with the code for UTF-8, so each must give the same tree.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "system/xml/s_xml_document.h"
#include "xml_test_support.h"

using SSystem::SXMLDocument;
using ruxal_test::ReadXml;
using ruxal_test::U8;

namespace {

std::string ForeignFixture(const char *name) {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/foreign/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(XmlForeignFiles, EditorSavedSceneGivesTheSameTreeInEveryEncoding) {
  for (const char *name : {"xml_utf8_bom.xml", "xml_utf16le_bom.xml", "xml_utf16be_bom.xml"}) {
    const std::string bytes = ForeignFixture(name);
    SXMLDocument document;
    const auto read = ReadXml(document, bytes, 1);
    EXPECT_EQ(read.result, 0) << name;
    EXPECT_TRUE(read.errors.empty()) << name << ": " << (read.errors.empty() ? "" : read.errors[0]);
    EXPECT_TRUE(read.warnings.empty()) << name << ": " << (read.warnings.empty() ? "" : read.warnings[0]);
    // The instruction and the document type leave no node; the comment stays.
    ASSERT_EQ(document.GetChildCount(), 2u) << name;
    EXPECT_EQ(document.GetChildAt(0)->type, SXMLDocument::xmlComment) << name;
    EXPECT_EQ(U8(document.GetChildAt(0)->contents), " saved by an editor ") << name;
    const SXMLDocument *scene = document.GetChildAt(1);
    EXPECT_EQ(U8(scene->tag), "scene") << name;
    EXPECT_EQ(U8(scene->GetAttrString(L"version")), "2") << name;
    EXPECT_EQ(U8(scene->GetAttrString(L"title")), "T&S") << name;
    ASSERT_EQ(scene->GetChildCount(), 3u) << name;
    const SXMLDocument *item = scene->GetChildAt(0);
    EXPECT_EQ(U8(item->tag), "item") << name;
    EXPECT_EQ(U8(item->GetAttrString(L"name")), "face\xF0\x9F\x98\x80") << name;
    EXPECT_EQ(U8(item->GetAttrString(L"kind")), "a<b") << name;
    // Lines are trimmed and joined; the entity of the internal subset is defined.
    EXPECT_EQ(U8(scene->GetChildAt(1)->GetInnerText()), "line oneline two Studio \xC3\xA9") << name;
    const SXMLDocument *code = scene->GetChildAt(2);
    ASSERT_EQ(code->GetChildCount(), 1u) << name;
    EXPECT_EQ(code->GetChildAt(0)->type, SXMLDocument::xmlCDATA) << name;
    EXPECT_EQ(U8(code->GetChildAt(0)->contents), "if (a < b && c) { }") << name;
  }
}

// Each file cut at every length (half a UTF-16 unit included) reads to an answer.
TEST(XmlForeignFiles, CutFilesStaySafe) {
  for (const char *name : {"xml_utf8_bom.xml", "xml_utf16be_bom.xml"}) {
    const std::string whole = ForeignFixture(name);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      SXMLDocument document;
      const auto read = ReadXml(document, whole.substr(0, cut), 1);
      EXPECT_TRUE(read.result == 0 || read.result == 1) << name << " cut at " << cut;
    }
  }
}
