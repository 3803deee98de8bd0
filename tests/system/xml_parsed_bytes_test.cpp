// Reading a document within bounds on its file and its parsed tree: each bound holds at its
// figure and refuses one byte past it; start tags alone count toward the tree's bound.
#include <gtest/gtest.h>

#include <string>

#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "system/xml/xml_parsed_bytes.h"

namespace {

using SSystem::SXMLDocument;

int32_t ReadWithin(const std::string &text, uint64_t fileBytes, uint64_t parsedBytes, uint64_t *parsed = nullptr) {
  std::string bytes = text;
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  SXMLDocument document;
  return SSystem::ReadDocumentWithin(document, &file, fileBytes, parsedBytes, parsed);
}

TEST(XmlParsedBytes, EachBoundHoldsAtItsFigureAndRefusesPastIt) {
  const std::string text = "<scene a=\"1\"><item id=\"x\">text</item><item/></scene>";
  uint64_t parsed = 0;
  ASSERT_EQ(ReadWithin(text, text.size(), UINT64_MAX, &parsed), 0);
  EXPECT_GT(parsed, 4 * sizeof(SXMLDocument));  // the document, three elements, a text
  EXPECT_EQ(ReadWithin(text, text.size() - 1, UINT64_MAX), 1);
  uint64_t atBound = 0;
  EXPECT_EQ(ReadWithin(text, text.size(), parsed, &atBound), 0);
  EXPECT_EQ(atBound, parsed);
  EXPECT_EQ(ReadWithin(text, text.size(), parsed - 1), 1);
  EXPECT_EQ(ReadWithin("<scene><broken></scene", UINT64_MAX, UINT64_MAX), 1);
}

TEST(XmlParsedBytes, StartTagsAloneBoundTheTreeBeforeItsParse) {
  // End tags, declarations and comments make no nodes of their own.
  const std::string counted = "<?xml version=\"1.0\"?><!-- c --><a><b></b></a>";
  EXPECT_EQ(SSystem::LeastParsedBytesOf(reinterpret_cast<const uint8_t *>(counted.data()), counted.size()),
            SSystem::LeastParsedBytesOf(reinterpret_cast<const uint8_t *>("<a><b>"), 6));
  uint64_t parsed = 0;
  ASSERT_EQ(ReadWithin(counted, UINT64_MAX, UINT64_MAX, &parsed), 0);
  EXPECT_GE(parsed, SSystem::LeastParsedBytesOf(reinterpret_cast<const uint8_t *>("<a><b>"), 6));
  // Not even a tree of empty nodes fits.
  std::string tags(200000, '<');
  const uint64_t least = SSystem::LeastParsedBytesOf(reinterpret_cast<const uint8_t *>(tags.data()), tags.size());
  EXPECT_EQ(ReadWithin(tags, UINT64_MAX, least - 1), 1);
}

}  // namespace
