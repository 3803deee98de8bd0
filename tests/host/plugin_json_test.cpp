#include <gtest/gtest.h>

#include "host/path_redaction.h"
#include "host/plugin_json.h"

using namespace PDRuxalTez;

TEST(PluginJson, MemberReadersTakeTheFirstMatchAndLeaveValuesOnFailure) {
  std::string title = "keep";
  PluginJsonString("{\"a\":\"title\",\"title\":\"real\"}", "title", title);
  EXPECT_EQ(title, "keep") << "first match is a value, not a member name";
  for (const char *json : {"{\"s\":12}", "{\"s\":true}", "{\"s\":null}", "{\"s\":\"open"}) {
    std::string s = "keep";
    PluginJsonString(json, "s", s);
    EXPECT_EQ(s, "keep") << json;
  }
  std::string label;
  PluginJsonString(R"({"label" : "a\"b\\c\/d\u0041\n"})", "label", label);
  EXPECT_EQ(label, "a\"b\\c/du0041\n");
  PluginJsonString(nullptr, "label", label);
  PluginJsonString("", "label", label);
  EXPECT_EQ(label, "a\"b\\c/du0041\n");

  std::int32_t n = 5;
  EXPECT_TRUE(PluginJsonInt("{\"n\":-7}", "n", n));
  EXPECT_EQ(n, -7);
  EXPECT_FALSE(PluginJsonInt("{\"n\":\"-7\"}", "n", n));
  EXPECT_EQ(n, -7);
  bool b = false;
  PluginJsonBool("{\"b\":trueish}", "b", b);
  EXPECT_TRUE(b);
  PluginJsonBool("{\"b\":false}", "b", b);
  EXPECT_FALSE(b);
  b = true;
  PluginJsonBool("{\"b\":1}", "b", b);
  EXPECT_TRUE(b);
}

TEST(PluginJson, ButtonsArray) {
  std::vector<DialogButton> buttons{{9, "old", false, false}};
  PluginJsonButtons("{\"buttons\":[]}", buttons);
  EXPECT_TRUE(buttons.empty());
  PluginJsonButtons("{\"title\":\"x\"}", buttons);
  EXPECT_TRUE(buttons.empty());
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
}

TEST(PluginJson, EscapeAndUserPathRedaction) {
  EXPECT_EQ(PluginJsonEscape("a\x01\t\"\\\x7f€"), "a\\u0001\\t\\\"\\\\\x7f€");
  EXPECT_EQ(PluginJsonEscape(nullptr), "");
  EXPECT_EQ(RedactUserPaths("open /storage/emulated/0/Games/Foo/save.dat, failed"),
            "open <path>/save.dat, failed");
  EXPECT_EQ(RedactUserPaths("in /data/user/0/app/ now"), "in <path> now");
  EXPECT_EQ(RedactUserPaths("(/Users/me/x.txt) /sd/game/x"), "(<path>/x.txt) /sd/game/x");
  EXPECT_EQ(RedactUserPaths(nullptr), "");
}
