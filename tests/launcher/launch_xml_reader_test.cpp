/*
 * Drives ParseXmlDocument with short texts and checks either the exact ConfigError message or the
 * tree and flag that come back. Refused inputs sit in one table and go through Message, which
 * turns the exception into a string. The generators Nested, Elements and Attributes build texts of
 * a chosen size, so the same code gives one past a limit to the table and the limit itself to the
 * acceptance test. The last two tests look at the tree's shape and at repaired UTF-8.
 */
#include "launcher/launch_xml_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/config_error.h"

using ruxal::launcher::ConfigError;
using ruxal::launcher::ParseXmlDocument;
using ruxal::launcher::XmlElement;

namespace {

// Gives "(no error)" when the text parses, so an input accepted by mistake shows up as a string
// mismatch. An exception of another type is not caught here and fails the test.
std::string Message(const std::string &text) {
  try {
    ParseXmlDocument(text);
  } catch (const ConfigError &e) {
    return e.what();
  }
  return "(no error)";
}

// The depth includes the outermost element: Nested(17) opens 17 elements before the first one
// closes.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<e>";
    close = "</e>" + close;
  }
  return open + close;
}

std::string Elements(int count) {
  std::string text = "<r>";
  // Starts at 1 because the root is an element too: Elements(4097) writes 4096 children and
  // reaches 4097 with the root.
  for (int i = 1; i < count; ++i) text += "<e/>";
  return text + "</r>";
}

std::string Attributes(int count) {
  std::string text = "<r";
  // The index makes each name distinct (a0, a1, a2), so a long list meets the attribute limit and
  // not the duplicate check.
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"\"";
  return text + "/>";
}

struct Row {
  const char *name;
  std::string text;
  std::string message;
};

TEST(LaunchXmlReader, EveryErrorAtItsLimit) {
  // "over 1 MiB" is 4 bytes of root plus 1048573 spaces, 1048577 in total and one past the limit.
  // "nul late" needs a counted string for its zero byte, since a plain literal would end there.
  const Row rows[] = {
      {"control", "<r a=\"\x01\"/>", "Control character in XML configuration"},
      {"nul late", "<r/>" + std::string(1, '\0'), "Control character in XML configuration"},
      {"empty", "", "XML configuration is empty or exceeds 1 MiB"},
      {"over 1 MiB", "<r/>" + std::string(1048576 - 3, ' '), "XML configuration is empty or exceeds 1 MiB"},
      {"bom only", "\xEF\xBB\xBF", "Incomplete XML configuration"},
      {"open root", "<r>", "Incomplete XML configuration"},
      {"comments only", "<?xml version=\"1.0\"?> <!-- x --> ", "Incomplete XML configuration"},
      {"text", "<r>x</r>", "Only configuration elements are supported; unexpected text"},
      {"comment", "<r/><!-- x --", "Unclosed XML comment"},
      {"pi", "<?style x?><r/>", "Unsupported XML processing instruction"},
      {"upper XML", "<?XML version=\"1.0\"?><r/>", "Unsupported XML processing instruction"},
      {"late declaration", "<r><?xml version=\"1.0\"?></r>", "Unsupported XML processing instruction"},
      {"declaration", "<?xml version=\"1.0\"", "Unclosed XML declaration"},
      {"encoding", "<?xml encoding=\"Shift_JIS\"?><r/>", "Only UTF-8 launch configurations are supported"},
      {"cdata", "<r><![CDATA[x]]></r>", "DTD, entities and CDATA are unsupported in launch configuration"},
      {"doctype", "<!DOCTYPE r><r/>", "DTD, entities and CDATA are unsupported in launch configuration"},
      {"space name", "< r/>", "Invalid XML element or attribute name"},
      {"empty end name", "<r></ >", "Invalid XML element or attribute name"},
      {"depth 17", Nested(17), "XML configuration is too complex"},
      {"element 4097", Elements(4097), "XML configuration is too complex"},
      {"two roots", "<r/><s/>", "Expected exactly one XML root element"},
      {"unclosed", "<r a=\"1\"", "Unclosed XML element: r"},
      {"duplicate", "<r a=\"1\" a='2'/>", "Duplicate XML attribute: a"},
      {"attribute 129", Attributes(129), "Too many XML attributes"},
      {"assignment", "<r a/>", "Expected XML attribute assignment"},
      {"unquoted", "<r a=1/>", "XML attributes must be quoted"},
      {"less-than in value", "<r a=\"<\"/>", "Invalid XML attribute value"},
      {"no closing quote", "<r a=\"x/>", "Invalid XML attribute value"},
      {"value 16385", "<r a=\"" + std::string(16385, 'v') + "\"/>", "XML attribute is too long"},
      {"unterminated", "<r a=\"&amp\"/>", "Unterminated XML entity"},
      {"nbsp", "<r a=\"&nbsp;\"/>", "Unsupported XML entity: &nbsp;"},
      {"empty entity", "<r a=\"&;\"/>", "Unsupported XML entity: &;"},
      {"capital X", "<r a=\"&#X41;\"/>", "Invalid numeric XML entity"},
      {"nine digits", "<r a=\"&#000000065;\"/>", "Invalid numeric XML entity"},
      {"no digits", "<r a=\"&#x;\"/>", "Invalid numeric XML entity"},
      {"zero", "<r a=\"&#0;\"/>", "Invalid XML character reference"},
      {"surrogate", "<r a=\"&#xD800;\"/>", "Invalid XML character reference"},
      {"too large", "<r a=\"&#x110000;\"/>", "Invalid XML character reference"},
      {"control reference", "<r a=\"&#31;\"/>", "Invalid XML character reference"},
      {"case", "<r></R>", "Mismatched XML closing element: R"},
      {"no open", "<r/></r>", "Mismatched XML closing element: r"},
      {"cut end tag", "<r></r", "Mismatched XML closing element: r"},
  };
  for (const Row &row : rows) EXPECT_EQ(Message(row.text), row.message) << row.name;
}

// Counterpart of the refused sizes 17, 4097, 129, 16385 and nine digits: one less passes in each
// case. A limit that changes has to change in both tests.
TEST(LaunchXmlReader, LimitsThemselvesAreAccepted) {
  EXPECT_NO_THROW(ParseXmlDocument(Nested(16)));
  EXPECT_NO_THROW(ParseXmlDocument(Elements(4096)));
  EXPECT_NO_THROW(ParseXmlDocument(Attributes(128)));
  EXPECT_NO_THROW(ParseXmlDocument("<r a=\"" + std::string(16384, 'v') + "\"/>"));
  EXPECT_NO_THROW(ParseXmlDocument("<r a=\"&#00000065;\"/>"));
  const std::string exact = "<r/>" + std::string(1048576 - 4, ' ');
  EXPECT_NO_THROW(ParseXmlDocument(exact));
}

TEST(LaunchXmlReader, BuildsTheTree) {
  const auto parsed = ParseXmlDocument(
      "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?><!-- a --><r z=\"1\"a='\"q\"' m=\"x>y\n\">"
      "<c v=\"&#x41;&#65;&lt;&gt;&amp;&quot;&apos;\"/><d></d ></r><!-- b -->");
  ASSERT_EQ(parsed.document->children.size(), 1u);
  // Refers into the tree held by parsed, which must stay alive for the checks below. The document
  // node has no name of its own and carries the root as its one child.
  const XmlElement &r = *parsed.document->children[0];
  EXPECT_TRUE(parsed.document->name.empty());
  EXPECT_EQ(r.name, "r");
  std::string order;
  for (const auto &[name, value] : r.attributes) order += name;
  EXPECT_EQ(order, "amz");  // name order, not document order
  EXPECT_EQ(r.attributes.at("a"), "\"q\"");
  EXPECT_EQ(r.attributes.at("m"), "x>y\n");
  ASSERT_EQ(r.children.size(), 2u);
  // Hex 41 and decimal 65 both give the letter A, hence two of them before the five named
  // entities.
  EXPECT_EQ(r.children[0]->attributes.at("v"), "AA<>&\"'");
  EXPECT_EQ(r.children[1]->name, "d");
  EXPECT_FALSE(parsed.replaced_invalid_utf8);
}

TEST(LaunchXmlReader, InvalidUtf8BecomesReplacementCharacters) {
  // EF BF BD is U+FFFD in UTF-8. A lone C3 is replaced while the space after it survives. F4 90 80
  // 80 would be code point 110000 hex, one past the last valid one, and gives four replacements.
  struct Case {
    std::string value, expected;
  } cases[] = {
      {"\xC3 ", "\xEF\xBF\xBD "},
      {"\xC3\xA9", "\xC3\xA9"},                                     // valid
      {"\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // over-long: one per byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case &c : cases) {
    const auto parsed = ParseXmlDocument("<r a=\"" + c.value + "\"/>");
    EXPECT_EQ(parsed.document->children[0]->attributes.at("a"), c.expected);
    // The flag must be set exactly when the value changed, so valid multi-byte text leaves it
    // false.
    EXPECT_EQ(parsed.replaced_invalid_utf8, c.value != c.expected);
  }
}

}  // namespace
