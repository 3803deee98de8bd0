// What "CreateDisplay" takes for the arguments a game leaves out: the launch configuration's
// "display" element, found below "script" or else "lindrel", over 640 x 480 in window mode.
#include <gtest/gtest.h>

#include <string>

#include "bindings/lindrel/objects/window/window_display_defaults.h"
#include "system/xml/s_xml_document.h"

namespace {

// One launch configuration and the mode expected from it.
struct DisplayRow {
  const char *name;
  const wchar_t *root;   // the first-level element holding "display", or null for none
  const wchar_t *level;  // "CooperationLevel", or null when absent
  int32_t mode;
};

TEST(WindowDisplayDefaults, CooperationLevelsAndTheElementTheyAreReadFrom) {
  // Mode 0 stands for "window", for an unknown level and for a missing one alike. In the first row
  // the level is not written at all, because there is no element to hold it.
  const DisplayRow rows[] = {
      {"no display element", nullptr, L"normal", 0},
      {"normal below script", L"script", L"normal", 1},
      {"fullscreen below lindrel", L"lindrel", L"fullscreen", 3},
      {"exclusive", L"script", L"exclusive", 7},
      {"window", L"script", L"window", 0},
      {"compared case-sensitively", L"script", L"Normal", 0},
      {"absent", L"script", nullptr, 0},
  };
  for (const DisplayRow &row : rows) {
    SSystem::SXMLDocument configuration;
    if (row.root != nullptr) {
      SSystem::SXMLDocument *display = configuration.AddElement(row.root)->AddElement(L"display");
      if (row.level != nullptr) display->SetAttrString(L"CooperationLevel", row.level);
      // Set on every display element, so the width shows whether the element was found even where
      // the mode is 0. The height is left out to show that each missing attribute falls back
      // separately: 1280 goes with 480.
      display->SetAttrInteger(L"width", 1280);
    }
    const WindowDisplayDefaults defaults = ReadWindowDisplayDefaults(&configuration, L"Game");
    EXPECT_EQ(defaults.mode, row.mode) << row.name;
    EXPECT_EQ(defaults.width, row.root != nullptr ? 1280 : 640) << row.name;
    EXPECT_EQ(defaults.height, 480) << row.name;
    EXPECT_EQ(defaults.caption, L"Game") << row.name;
  }
}

TEST(WindowDisplayDefaults, ScriptIsPreferredAndEveryAttributeIsRead) {
  SSystem::SXMLDocument configuration;
  // Added before "script" and with a different width, so reading 800 below shows that the
  // preference does not follow document order.
  configuration.AddElement(L"lindrel")->AddElement(L"display")->SetAttrInteger(L"width", 111);
  SSystem::SXMLDocument *display = configuration.AddElement(L"script")->AddElement(L"display");
  display->SetAttrString(L"caption", L"Title");
  display->SetAttrInteger(L"width", 800);
  display->SetAttrInteger(L"height", 600);
  display->SetAttrInteger(L"depth", 32);
  // A negative frequency is passed on unchanged, neither clamped nor replaced by a default.
  display->SetAttrInteger(L"frequency", -60);
  const WindowDisplayDefaults defaults = ReadWindowDisplayDefaults(&configuration, L"Game");
  EXPECT_EQ(defaults.caption, L"Title");
  EXPECT_EQ(defaults.width, 800);
  EXPECT_EQ(defaults.height, 600);
  EXPECT_EQ(defaults.depth, 32);
  EXPECT_EQ(defaults.frequency, -60);

  // A null configuration is allowed and gives the same defaults as one without a display element,
  // with the caption taken from the argument.
  const WindowDisplayDefaults none = ReadWindowDisplayDefaults(nullptr, L"Game");
  EXPECT_EQ(none.width, 640);
  EXPECT_EQ(none.height, 480);
  EXPECT_EQ(none.mode, 0);
  EXPECT_EQ(none.caption, L"Game");
}

}  // namespace
