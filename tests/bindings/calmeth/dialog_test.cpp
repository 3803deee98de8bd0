// Dialogs as scripts meet them with a fake host answering message boxes: the buttons a style
// offers, custom elements kept by id, the operations this platform refuses, and the end of a
// dialog refused with a script exception the program survives.
#include <algorithm>
#include <string>
#include <vector>

#include "bindings_fixture.h"
#include "system/platform/host_dialog.h"
#include "system/platform/message_box.h"
#include "tests/system/log_capture.h"

namespace CalmethBindingsTest {
namespace {

std::vector<std::string> g_asked;  // labels of the buttons of each request, joined
int32_t g_answer = 0;

int32_t FakeHost(const char *, const char *, const SSystem::HostDialogButton *buttons, uint32_t count) {
  std::string labels;
  for (uint32_t i = 0; i < count; ++i) labels += std::string(i > 0 ? "," : "") + buttons[i].label;
  g_asked.push_back(labels);
  return g_answer;
}

class Dialogs : public ProgramTest {
 protected:
  Dialogs() {
    g_asked.clear();
    previous_ = SSystem::SetHostDialogHook(&FakeHost);
  }
  ~Dialogs() override { SSystem::SetHostDialogHook(previous_); }
  SSystem::HostDialogHook previous_;
};

TEST_F(Dialogs, MessageBoxesGoToTheHost) {
  g_answer = SSystem::kMessageBoxIdNo;
  EXPECT_EQ(Run("return Dialog.messageBox(\"q\", \"t\", Dialog.msgboxStyleYesNoCancel);"), "3");
  ASSERT_EQ(g_asked.size(), 1u);
  g_answer = SSystem::kMessageBoxIdOk;
  EXPECT_EQ(Run("return Dialog.messageBox(\"hello\");"), "0");
  EXPECT_EQ(Run("return \"\" + Dialog.messageBox(\"x\", null, 6) + Dialog.messageBox(\"x\", null, -1);"), "-1-1");
  EXPECT_EQ(g_asked.size(), 2u);
  SSystem::SetHostDialogHook(nullptr);
  EXPECT_EQ(Run("return Dialog.messageBox(\"q\", \"t\", Dialog.msgboxStyleYesNoCancel);"), "1");
}

TEST_F(Dialogs, ElementsAreKeptById) {
  const std::string make =
      "Dialog d = new Dialog(); Dialog.ElementInfo[] e = new Dialog.ElementInfo[4]; "
      "e[0] = new Dialog.ElementInfo(\"name\", Dialog.itemEdit, 0, 0, 0, \" -42x\"); "
      "e[1] = new Dialog.ElementInfo(\"check\", Dialog.itemCheck); "
      "e[2] = new Dialog.ElementInfo(\"name\", Dialog.itemEdit, 0, 0, 0, \"7\"); d.setCustomItems(e); ";
  const std::string rows[][2] = {
      {make + "return \"\" + d.getInputIntegerAs(\"name\") + \"|\" + d.getInputStringAs(\"name\");", "-42| -42x"},
      {make + "d.setItemIntegerAs(\"name\", -15); return d.getInputStringAs(\"name\");", "-15"},
      {make + "d.setItemIntegerAs(\"check\", 1); d.setItemStringAs(\"check\", \"label\"); "
              "return \"\" + d.getInputIntegerAs(\"check\") + \"[\" + d.getInputStringAs(\"check\") + \"]\";",
       "1[]"},
      {make + "d.setItemIntegerAs(\"none\", 5); return \"\" + d.getInputIntegerAs(\"none\") + \"[\" + "
              "d.getInputStringAs(\"none\") + \"]\";",
       "0[]"},
      {make + "e[0].strText = \"99\"; return d.getInputIntegerAs(\"name\");", "-42"},
      {make + "d.setCustomItems(new Dialog.ElementInfo[0]); return d.getInputIntegerAs(\"name\");", "0"},
      {"Dialog.ElementInfo i = new Dialog.ElementInfo(\"b\", Dialog.itemButton); return \"\" + i.nFlags + i.maxRange + "
       "\"[\" + i.strText + \"]\";",
       "00[]"},
      {"Dialog d = new Dialog(); return \"\" + d.setCaption(\"c\") + (d.getRenderDevice() == null);", "truetrue"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

TEST_F(Dialogs, RefusedOperations) {
  ruxal_test::LogCapture log;
  EXPECT_EQ(Run("Dialog d = new Dialog(); return \"\" + d.doModal() + d.doModal();"), "-1-1");
  const std::vector<std::string> texts = log.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "SCustomDialog::DoModal: not supported by the SDL backend yet"), 2);
  EXPECT_EQ(Run("String path = \"a.txt\"; int r = Dialog.browseOpenFile(path); return \"\" + r + \"[\" + path + \"]\";"),
            "-1[]");
  EXPECT_EQ(Run("Dialog d = new Dialog(); String seen = \"\"; try { d.endDialog(1); } catch (Exception e) { seen = \"\" + "
                "e; } return seen + \" / went on\";"),
            "Native custom dialog operation is not supported by the SDL backend / went on");
}

}  // namespace
}  // namespace CalmethBindingsTest
