/*
 * Checks the small operations on XmlElement trees: setting and reading attributes, adding
 * children, copying a permitted set of attributes, and writing a tree as text. The writer appends
 * to the string it is given and visits attributes in name order, and the copy uses that same
 * order, which decides what has already been copied when it throws.
 */
#include "launcher/launch_element_ops.h"

#include <gtest/gtest.h>

#include "launcher/config_error.h"
#include "launcher/game_launch_config.h"
#include "launcher/launch_xml_writer.h"

using namespace ruxal::launcher;

namespace {

TEST(LaunchXmlWriter, WritesAttributesInNameOrderEscaped) {
  XmlElement font;
  font.name = "font";
  // Set in reverse name order on purpose: the output must start with "name".
  SetAttribute(font, "size", "10");
  SetAttribute(font, "name", "A&B");
  std::string out;
  WriteXmlElement(font, out);
  EXPECT_EQ(out, "<font name=\"A&amp;B\" size=\"10\"/>\n");

  XmlElement quoted;
  quoted.name = "q";
  SetAttribute(quoted, "v", "<'\"\n>\t");
  // Without this the second element would be appended to the first one's text.
  out.clear();
  WriteXmlElement(quoted, out);
  // The angle brackets and the double quote are escaped, while the apostrophe, the line break and
  // the tab pass through unchanged.
  EXPECT_EQ(out, "<q v=\"&lt;'&quot;\n&gt;\t\"/>\n");
}

TEST(LaunchXmlWriter, DocumentNodeWritesOnlyItsChildren) {
  // An element without a name stands for the document: it gets no tag of its own, so an empty one
  // writes nothing.
  XmlElement document;
  std::string out;
  WriteXmlElement(document, out);
  EXPECT_EQ(out, "");
  XmlElement &root = AddChildElement(document, "script");
  AddChildElement(root, "file");
  WriteXmlElement(document, out);
  EXPECT_EQ(out, "<script>\n<file/>\n</script>\n");
}

TEST(LaunchElementOps, CopyAllowedAttributesStopsAtTheFirstUnlisted) {
  GameLaunchConfig record;
  record.config_source = "game.xml";
  XmlElement source;
  source.name = "font";
  SetAttribute(source, "file", "a");
  SetAttribute(source, "name", "b");
  SetAttribute(source, "zoom", "c");
  XmlElement destination;
  const char *const allowed[] = {"file", "name"};
  try {
    CopyAllowedAttributes(source, destination, allowed, 2, record);
    FAIL();
  } catch (const ConfigError &e) {
    // The message combines the element's name, the offending attribute and the record's
    // config_source.
    EXPECT_STREQ(e.what(), "Unsupported attribute <font zoom> in game.xml");
  }
  // "file" and "name" sort before "zoom", so both were copied before the exception and remain in
  // the destination.
  EXPECT_EQ(destination.attributes.size(), 2u);

  XmlElement archive;
  archive.name = "archive";
  SetAttribute(archive, "src", "x");
  SetAttribute(archive, "id", "y");
  XmlElement none;
  const char *const src_type[] = {"src", "type"};
  // "id" sorts before "src", so the copy fails before the permitted attribute is reached and the
  // destination stays empty, although "src" was set first.
  EXPECT_THROW(CopyAllowedAttributes(archive, none, src_type, 2, record), ConfigError);
  EXPECT_TRUE(none.attributes.empty());
  XmlElement bare;
  // A null list is fine with a count of zero when the source has no attributes.
  EXPECT_NO_THROW(CopyAllowedAttributes(bare, none, nullptr, 0, record));
}

TEST(LaunchElementOps, AttributesAndChildren) {
  XmlElement e;
  e.name = "display";
  EXPECT_EQ(GetAttribute(e, "caption"), "");
  SetAttribute(e, "caption", "");
  // An empty attribute reads the same as the missing one above, so GetAttribute cannot tell the
  // two apart.
  EXPECT_EQ(GetAttribute(e, "caption"), "");
  // Setting an existing name again replaces its value.
  SetAttribute(e, "caption", "x");
  EXPECT_EQ(GetAttribute(e, "caption"), "x");
  EXPECT_NO_THROW(RequireNoChildren(e));
  AddChildElement(e, "child");
  try {
    RequireNoChildren(e);
    FAIL();
  } catch (const ConfigError &error) {
    EXPECT_STREQ(error.what(), "Unsupported nested configuration element: display");
  }
}

}  // namespace
