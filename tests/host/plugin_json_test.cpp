/*
 * Checks the small JSON readers that take single members out of a request, and the two functions
 * that prepare text for output. The readers work on the outermost object and change the caller's
 * value only when they find a usable one, so each case starts from a known value. The button
 * reader differs in that it replaces the whole list, even when it finds none.
 */
#include <gtest/gtest.h>

#include "host/path_redaction.h"
#include "host/plugin_json.h"

using namespace PDRuxalTez;

TEST(PluginJson, MembersAreMembersOfTheObjectRead) {
  // A name counts only as a key of the outer object, not as a value, a list entry or a nested
  // member. A surrogate pair becomes one four-byte UTF-8 character, and half a pair becomes the
  // replacement character.
  const struct {
    const char *json, *key, *expected;  // null: nothing read
  } rows[] = {
      {R"({"title": "name", "name": "x"})", "name", "x"},
      {R"({"a":"title","title":"real"})", "title", "real"},
      {R"({"o":{"name":"inner"},"name":"outer"})", "name", "outer"},
      {R"({"o":{"name":"inner"}})", "name", nullptr},
      {R"({"list":["name",{"name":1}],"name":"after"})", "name", "after"},
      {R"({"s\u0061y":"escaped name"})", "say", "escaped name"},
      {R"({"s":12})", "s", nullptr},
      {R"({"s":true})", "s", nullptr},
      {R"({"s":null})", "s", nullptr},
      {R"({"s":"open)", "s", nullptr},
      {R"({"a":"x" "s":"no comma"})", "s", nullptr},
      {R"(["s","t"])", "s", nullptr},
      {R"({"label" : "a\"b\\c\/d\u0041\n"})", "label", "a\"b\\c/dA\n"},
      {R"({"t":"\u00e9\u3042\ud83d\ude00"})", "t", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"},
      {R"({"t":"\ud83d alone"})", "t", "\xEF\xBF\xBD alone"},
      {R"({"t":"\u12G4"})", "t", nullptr},
  };
  for (const auto &row : rows) {
    // A marker that no readable row expects, so an untouched value can be told from one that was
    // read.
    std::string value = "keep";
    PluginJsonString(row.json, row.key, value);
    EXPECT_EQ(value, row.expected == nullptr ? "keep" : row.expected) << row.json;
  }
  std::string label = "keep";
  PluginJsonString(nullptr, "label", label);
  PluginJsonString("", "label", label);
  EXPECT_EQ(label, "keep");

  std::int32_t n = 5;
  EXPECT_TRUE(PluginJsonInt("{\"n\":-7}", "n", n));
  EXPECT_EQ(n, -7);
  EXPECT_FALSE(PluginJsonInt("{\"n\":\"-7\"}", "n", n));
  EXPECT_EQ(n, -7);
  // 4294967301 is 2^32 + 5, so the low 32 bits are 5.
  EXPECT_TRUE(PluginJsonInt("{\"n\":4294967301}", "n", n));
  EXPECT_EQ(n, 5) << "the low 32 bits";
  bool b = false;
  // Only the beginning of the word is compared, so "trueish" reads as true; the number 1 below
  // leaves the value as it was.
  PluginJsonBool("{\"b\":trueish}", "b", b);
  EXPECT_TRUE(b);
  PluginJsonBool("{\"b\":false}", "b", b);
  EXPECT_FALSE(b);
  b = true;
  PluginJsonBool("{\"b\":1}", "b", b);
  EXPECT_TRUE(b);
}

TEST(PluginJson, ButtonsArray) {
  // Starts with an old button so that the empty array has something to clear.
  std::vector<DialogButton> buttons{{9, "old", false, false}};
  PluginJsonButtons("{\"buttons\":[]}", buttons);
  EXPECT_TRUE(buttons.empty());
  PluginJsonButtons("{\"title\":\"x\"}", buttons);
  EXPECT_TRUE(buttons.empty());
  // The brace inside the label must not end the object. A button without an id gets -1.
  PluginJsonButtons(R"({"buttons":[{"id":2,"label":"Y}es","default":true},{"label":"No","cancel":true}]})",
                    buttons);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].id, 2);
  EXPECT_EQ(buttons[0].label, "Y}es");
  EXPECT_TRUE(buttons[0].is_default);
  EXPECT_EQ(buttons[1].id, -1);
  EXPECT_TRUE(buttons[1].is_cancel);
  PluginJsonButtons(R"({"buttons":[{"id":1},{"id":2,"label":"unterminated)", buttons);
  EXPECT_EQ(buttons.size(), 1u) << "the buttons read before the problem stay";
  PluginJsonButtons(R"({"title":"buttons","buttons":[{"id":4,"extra":{"id":9},"label":"OK"}]})", buttons);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].id, 4) << "a nested object's member is not the button's";
  EXPECT_EQ(buttons[0].label, "OK");
  PluginJsonButtons(R"({"o":{"buttons":[{"id":3}]}})", buttons);
  EXPECT_TRUE(buttons.empty()) << "a nested object's list is not the request's";
}

TEST(PluginJson, EscapeAndUserPathRedaction) {
  EXPECT_EQ(PluginJsonEscape("a\x01\t\"\\\x7f€"), "a\\u0001\\t\\\"\\\\\x7f€");
  EXPECT_EQ(PluginJsonEscape(nullptr), "");
  // The folders are replaced and the last component stays; a path that ends in a slash has none,
  // so all of it goes. Paths under /sd are not touched.
  EXPECT_EQ(RedactUserPaths("open /storage/emulated/0/Games/Foo/save.dat, failed"),
            "open <path>/save.dat, failed");
  EXPECT_EQ(RedactUserPaths("in /data/user/0/app/ now"), "in <path> now");
  EXPECT_EQ(RedactUserPaths("(/Users/me/x.txt) /sd/game/x"), "(<path>/x.txt) /sd/game/x");
  EXPECT_EQ(RedactUserPaths(nullptr), "");
}
