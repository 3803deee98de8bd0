// Dialogs as scripts meet them with a fake host answering message boxes: the buttons a style
// offers, custom elements kept by id, the operations this platform refuses, and the end of a
// dialog refused with a script exception the program survives.
#include <algorithm>
#include <string>
#include <vector>

#include "bindings/calmeth/media/cm_dialog_window.h"
#include "bindings_fixture.h"
#include "loaded_program_fixture.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/cm_context.h"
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
  // An edit's text as a number: blanks skipped anywhere, one sign only before the digits.
  const std::string numbers[][2] = {{"1 2 3", "123"}, {"+7", "7"}, {"--5", "0"}, {"12-3", "12"}, {"", "0"}, {"-+4", "0"}};
  for (const auto &row : numbers) {
    EXPECT_EQ(Run("Dialog d = new Dialog(); Dialog.ElementInfo[] e = new Dialog.ElementInfo[1]; "
                  "e[0] = new Dialog.ElementInfo(\"n\", Dialog.itemEdit, 0, 0, 0, \"" + row[0] + "\"); "
                  "d.setCustomItems(e); return d.getInputIntegerAs(\"n\");"),
              row[1])
        << row[0];
  }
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

// What a dialog service that shows custom dialogs would call: the listener's two handlers and
// each item's call-back, which reach the script's own "onInitDialog", "onCancel" and
// "onItemCallback" with a copy of the item.
TEST_F(Dialogs, AShownDialogsCallsReachTheScriptsHandlers) {
  const char *const handlers[][2] = {
      {"class Mine extends Dialog { function onInitDialog() { Dialog.messageBox(\"init\"); } "
       "function onCancel() { return true; } function onItemCallback(Dialog.ElementInfo item, int code) { "
       "item.nValue = 0; return item.strID == \"name\" && item.strText == \"hi\" && item.nValue == 0 && "
       "item.type == Dialog.itemCheck && code == 5; } } Mine d = new Mine(); ",
       "true true 0 1 7"},
      // The defaults: nothing, false, false.
      {"Dialog d = new Dialog(); ", "false false 0 0 7"},
  };
  for (const auto &row : handlers) {
    g_asked.clear();
    const std::string source = std::string(row[0]) +
                               "Dialog.ElementInfo[] e = new Dialog.ElementInfo[2]; e[1] = new Dialog.ElementInfo("
                               "\"name\", Dialog.itemCheck, 0, 0, 0, \"hi\", 7); d.setCustomItems(e); "
                               "d.setCaption(\"見出し𝄞\"); return d;";
    ASSERT_NE(Run(source).rfind("!", 0), 0u) << source;
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    auto *window = Calmeth::ResolveEngineThis<Calmeth::CMDialogWindow>(ctx, ctx->GetReturnValue(),
                                                                       Calmeth::CMThisForm::kPlain, L"Dialog", nullptr);
    ASSERT_NE(window, nullptr);
    SSystem::SCustomDialog &dialog = window->GetDialog();
    ASSERT_EQ(dialog.listener, window);
    // The caption is kept in UTF-16 for a service that shows the dialog.
    EXPECT_EQ(dialog.GetCaption().GetLength(), 5u);
    EXPECT_EQ(dialog.GetCaption().GetText()[3], 0xD834);
    dialog.listener->OnInitDialog();
    const bool cancelled = dialog.listener->OnCancel();
    // The null element's record calls back too.
    ASSERT_EQ(dialog.GetItems().GetLength(), 2u);
    std::string answers;
    for (uint32_t i = 0; i < 2; ++i) {
      const SSystem::SCustomDialog::ItemInfo &item = dialog.GetItems()[i]->info;
      ASSERT_NE(item.callback, nullptr);
      answers += std::to_string(item.callback(&dialog, &item, 5, item.userData)) + " ";
    }
    // The handler changed its copy only.
    const std::string seen = std::string(cancelled ? "true " : "false ") + answers +
                             std::to_string(dialog.GetItemInteger(L"name"));
    EXPECT_EQ(std::string(g_asked.empty() ? "false " : "true ") + seen, row[1]) << row[0];
  }
}

class HeldDialogs : public LoadedProgramTest {
 protected:
  HeldDialogs() {
    g_asked.clear();
    g_answer = SSystem::kMessageBoxIdOk;
    previous_ = SSystem::SetHostDialogHook(&FakeHost);
  }
  ~HeldDialogs() override { SSystem::SetHostDialogHook(previous_); }
  SSystem::HostDialogHook previous_;
};

// A handler that lets go of the last reference to its own Dialog ends the window under the call
// that runs on it: the handler goes on to its end on the window's context, and its answer still
// reaches the dialog service.
TEST_F(HeldDialogs, AHandlerThatLetsGoOfItsOwnDialogRunsToItsEnd) {
  enum class Handler { init, cancel, item };
  const struct {
    Handler handler;
    const char *name;
  } rows[] = {{Handler::init, "onInitDialog"}, {Handler::cancel, "onCancel"}, {Handler::item, "onItemCallback"}};
  Load("class Mine extends Dialog { int slot = 0; "
       "function onInitDialog() { drop(slot); Dialog.messageBox(\"after\"); } "
       "function onCancel() { drop(slot); Dialog.messageBox(\"after\"); return true; } "
       "function onItemCallback(Dialog.ElementInfo item, int code) { drop(slot); Dialog.messageBox(\"after\"); "
       "return code == 5; } } "
       "Mine d0 = new Mine(); Mine d1 = new Mine(); d1.slot = 1; Mine d2 = new Mine(); d2.slot = 2; "
       "function drop(int s) { if (s == 0) d0 = null; else if (s == 1) d1 = null; else d2 = null; } "
       "Dialog.ElementInfo[] e = new Dialog.ElementInfo[1]; "
       "e[0] = new Dialog.ElementInfo(\"name\", Dialog.itemCheck); d0.setCustomItems(e); d1.setCustomItems(e); "
       "d2.setCustomItems(e); e = null;");
  const wchar_t *const names[] = {L"d0", L"d1", L"d2"};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    g_asked.clear();
    const wchar_t *name = names[static_cast<int>(row.handler)];
    auto *window = EngineOf<Calmeth::CMDialogWindow>(name);
    ASSERT_NE(window, nullptr);
    SSystem::SCustomDialog &dialog = window->GetDialog();
    // What the service keeps of the dialog before it calls in.
    SSystem::SCustomDialog::Listener *listener = dialog.listener;
    const SSystem::SCustomDialog::ItemInfo item = dialog.GetItems()[0]->info;
    bool answer = false;
    switch (row.handler) {
      case Handler::init:
        listener->OnInitDialog();
        answer = true;
        break;
      case Handler::cancel:
        answer = listener->OnCancel();
        break;
      case Handler::item:
        answer = item.callback(&dialog, &item, 5, item.userData) != 0;
        break;
    }
    EXPECT_TRUE(answer);
    EXPECT_EQ(g_asked.size(), 1u) << "the handler stopped where it let go";
    EXPECT_EQ(EngineOf<Calmeth::CMDialogWindow>(name), nullptr);
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
