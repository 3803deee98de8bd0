/*
 * Drives the shell, dialog and environment natives through Call, which returns the error text a
 * native raised (empty when there was none), while the native's answer is read separately with R0.
 * Shell requests are observed through a recording URL hook, and the dialog stubs through the log
 * lines a LogCapture collects. The environment tests attach a fixture-owned EnvironmentVM to the
 * machine, so the natives and the test work on the same object. Text comes back in 16-byte records
 * in the context's memory, which RecordText reads after the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/environment/environment_vm.h"
#include "system/file/s_smart_buffer.h"
#include "system/platform/open_url.h"
#include "tests/vm/natives/native_call_fixture.h"
#include "tests/system/log_capture.h"

namespace {

// The not-supported lines among the captured ones.
std::vector<std::string> BackendLines(ruxal_test::LogCapture &log) {
  // Keeps the log order and drops unrelated lines, so a test can compare the result with an exact
  // list and thereby also prove that no further stub line was written.
  std::vector<std::string> lines;
  for (const std::string &text : log.Texts()) {
    if (text.find("SDL backend") != std::string::npos) lines.push_back(text);
  }
  return lines;
}

// The list is static and outlives a single test, so a test that records URLs has to clear it
// first.
std::vector<std::string> &HostUrls() {
  static std::vector<std::string> urls;
  return urls;
}
// The text is copied into a std::string, so the recorded URL does not depend on how long the
// caller keeps its pointer alive. The first parameter is the hook's context, null in these tests.
void RecordHostUrl(void *, const char *url) { HostUrls().push_back(url); }

class DialogNativesTest : public vmtest::NativeCallTest {
 protected:
  // Takes the hook out even when an ASSERT ended the test early, since gtest still runs TearDown
  // then. Otherwise a later test could still reach RecordHostUrl.
  void TearDown() override {
    SSystem::SetOpenURLHook(nullptr, nullptr);
    NativeCallTest::TearDown();
  }
};

TEST_F(DialogNativesTest, ShellRequestsReachTheHostOnlyAsPlainURLs) {
  HostUrls().clear();
  SSystem::SetOpenURLHook(&RecordHostUrl, nullptr);
  // The result is signed so that -1 can stand in the table; R0 is unsigned and is cast before the
  // comparison.
  struct Row {
    const char *name;
    const char16_t *url;
    uint64_t mode;
    const char16_t *parameters;
    int64_t result;
  } rows[] = {
      {"http, mode 0", u"http://example.com/a", 0, nullptr, 0},
      {"mode 1", u"http://example.com/b", 1, nullptr, -1},
      {"parameters", u"http://example.com/c", 0, u"-x", -1},
      {"a directory", u"http://example.com/d", 0, nullptr, -1},
      {"no URL", nullptr, 0, nullptr, 3},
      {"a scheme the host does not open", u"file:///etc/passwd", 0, nullptr, 1},
  };
  for (const Row &row : rows) {
    // The table has no column for the directory slot. The row is recognised by its name, so
    // changing that text would send a null directory and turn the row into a plain http request.
    const bool directory = std::string(row.name) == "a directory";
    EXPECT_EQ(Call(L"SSystem_OpenShellFile", {row.url != nullptr ? Text(row.url) : 0, row.mode,
                                              row.parameters != nullptr ? Text(row.parameters) : 0,
                                              directory ? Text(u"/tmp") : 0}),
              L"")
        << row.name;
    // The answers tell the refusals apart: -1 for a mode, parameters or a directory, 3 for a null
    // URL and 1 for the file scheme. None of them raises an error text.
    EXPECT_EQ(static_cast<int64_t>(R0()), row.result) << row.name;
  }
  // One entry for six rows proves that a refused request stops before the hook, rather than
  // opening the URL and then answering with a failure.
  EXPECT_EQ(HostUrls(), (std::vector<std::string>{"http://example.com/a"}));
}

TEST_F(DialogNativesTest, DialogsCheckTheirArgumentsAndAnswerMinusOne) {
  ruxal_test::LogCapture log;
  const uint64_t record = Block(16);
  // The marker is a non-zero value, so a stub that cleared or filled the record would be noticed
  // below.
  vmtest::PutQuad(Context(), record, 0x1234);
  EXPECT_EQ(Call(L"SSystem_BrowseOpenFileDialog", {record, Text(u"title"), 0, 0, 0, 0}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  EXPECT_EQ(vmtest::Quad(Context(), record), 0x1234u);  // untouched
  // A block of 12 bytes, like the one of 15 below, is too short for the 16-byte record, so the
  // call ends with an error text that names the argument.
  EXPECT_EQ(Call(L"SSystem_MessageEditBox", {ExactBlock(12)}), L"invalid pointer for strInitEdit at SSystem::MessageEditBox");
  EXPECT_EQ(Call(L"SSystem_BrowseDirectoryDialog", {ExactBlock(15)}),
            L"invalid pointer for strInitEdit at SSystem::BrowseDirectoryDialog");
  // A null record is accepted, unlike a short one: the call gets as far as the stub and answers
  // -1.
  EXPECT_EQ(Call(L"SSystem_MessageEditBox", {0}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  // Five natives were called with two lines as the outcome only for those that passed their
  // checks: the two calls with short records raised their error before anything was logged.
  EXPECT_EQ(BackendLines(log), (std::vector<std::string>{"SSystem::BrowseOpenFileDialog: not supported by the SDL backend yet",
                                                    "SSystem::MessageEditBox: not supported by the SDL backend yet"}));
}

// Each stub logs its own not-supported line once and answers -1.
TEST_F(DialogNativesTest, EveryStubLogsItsOwnLine) {
  // Created outside the loop, as the four ProgressiveDialog rows share it as their this pointer;
  // the other rows pass a null first slot.
  const uint64_t dialog = New(L"SSystem_ProgressiveDialog");
  const struct {
    const wchar_t *native;
    uint64_t first;
    const char *line;
  } rows[] = {
      {L"SSystem_ActivateWindow", 0, "SSystem::ActivateWindow: not supported by the SDL backend yet"},
      {L"SSystem_BrowseDirectoryDialog", 0, "SSystem::BrowseDirectoryDialog: not supported by the SDL backend yet"},
      {L"SSystem_BrowseSaveFileDialog", 0, "SSystem::BrowseSaveFileDialog: not supported by the SDL backend yet"},
      {L"SSystem_ProgressiveDialog_Create", dialog, "SProgressiveDialog::Create: not supported by the SDL backend yet"},
      {L"SSystem_ProgressiveDialog_SetCaption", dialog,
       "SProgressiveDialog::SetCaption: not supported by the SDL backend yet"},
      {L"SSystem_ProgressiveDialog_SetMessage", dialog,
       "SProgressiveDialog::SetMessage: not supported by the SDL backend yet"},
      {L"SSystem_ProgressiveDialog_SetStatus", dialog, "SProgressiveDialog::SetStatus: not supported by the SDL backend yet"},
      {L"SSystem_ProgressiveDialog_Close", dialog, "SProgressiveDialog::Close: not supported by the SDL backend yet"},
  };
  for (const auto &row : rows) {
    // A new capture for each row keeps the previous rows' lines out of the exact comparison.
    ruxal_test::LogCapture log;
    // Each row expects the same all-ones answer, so R0 is overwritten first; otherwise the value
    // left by the row before would pass.
    SetR0(5);
    EXPECT_EQ(Call(row.native, {row.first, Text(u"text"), 0, 0, 0, 0}), L"") << row.line;
    EXPECT_EQ(R0(), ~uint64_t{0}) << row.line;
    EXPECT_EQ(BackendLines(log), (std::vector<std::string>{row.line}));
  }
}

TEST_F(DialogNativesTest, AProgressDialogOnlyLogs) {
  ruxal_test::LogCapture log;
  const uint64_t dialog = New(L"SSystem_ProgressiveDialog");
  // Unlike the other methods, this one answers all ones without logging a line.
  EXPECT_EQ(Call(L"SSystem_ProgressiveDialog_IsCanceled", {dialog}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  EXPECT_TRUE(BackendLines(log).empty());
  // A plain memory block is not a dialog object, so the this pointer is refused. The final list
  // has no SetCaption line, which shows that the stub was not reached.
  EXPECT_EQ(Call(L"SSystem_ProgressiveDialog_SetCaption", {Block(8), Text(u"x")}),
            L"invalid this pointer at ProgressiveDialog::SetCaption");
  // Removing the object runs its Close, which logs although Create was never called on this
  // dialog.
  machine_->RemoveObject(dialog, Context());
  EXPECT_EQ(BackendLines(log), (std::vector<std::string>{"SProgressiveDialog::Close: not supported by the SDL backend yet"}));
}

// Lends the machine an environment owned by the fixture, so a test can prepare it directly and
// then query it through the natives.
class EnvironmentNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    environment_.SetApplicationName(L"app");
    machine_->SetEnvironment(static_cast<SSystem::SEnvironment *>(&environment_));
  }
  void TearDown() override {
    // Detached before the base teardown, because environment_ is a member of the derived fixture
    // and is destroyed before the base's members; the machine must not be left holding its
    // address.
    machine_->SetEnvironment(nullptr);
    NativeCallTest::TearDown();
  }
  BVSMovena2::EnvironmentVM environment_;
};

TEST_F(EnvironmentNativesTest, StringsComeBackInTheirRecords) {
  SSystem::SSmartBuffer document;
  const std::string xml = "<script><title>The Game</title></script>";
  document.Write(xml.data(), xml.size());
  // Writing moved the position to the end, so the buffer is rewound for LoadConfiguration to read
  // the document from its start.
  document.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(environment_.LoadConfiguration(&document, nullptr), 0);

  // A record that already holds a larger block gets it resized to the text.
  const uint64_t record = Block(16);
  ASSERT_TRUE(BVSMovena2::HandBackText(Context(), record, u"a much longer previous value"));
  EXPECT_EQ(Call(L"SSystem_Environment_GetEnvironmentString", {record, Text(u"script\\title")}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  EXPECT_EQ(RecordText(record), u"The Game");
  uint32_t capacity = 0;
  std::memcpy(&capacity, vmtest::Bytes(Context(), record, 16) + 12, 4);
  // The 32-bit word at offset 12 is 9, one more than the 8 units of "The Game", so it follows the
  // new text and not the 28 units the record held before.
  EXPECT_EQ(capacity, 9u);

  const uint64_t untouched = Block(16);
  EXPECT_EQ(Call(L"SSystem_Environment_GetEnvironmentString", {untouched, Text(u"script\\missing")}), L"");
  // A path that is not in the document is no error: the answer is 0 and the record keeps its zero
  // first quad.
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(vmtest::Quad(Context(), untouched), 0u);
  // With a null record the native still answers whether the value exists; there is just nowhere to
  // put the text.
  EXPECT_EQ(Call(L"SSystem_Environment_GetEnvironmentString", {0, Text(u"script\\title")}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  EXPECT_EQ(Call(L"SSystem_Environment_GetEnvironmentString", {ExactBlock(8), 0}),
            L"invalid pointer for strValue at Environment::GetEnvironmentString");

  // The record still holds the title from above, so this also covers replacing its text, here with
  // characters outside ASCII.
  EXPECT_EQ(Call(L"SSystem_Environment_SetApplicationName", {Text(u"名前")}), L"");
  EXPECT_EQ(Call(L"SSystem_Environment_GetApplicationName", {record}), L"");
  EXPECT_EQ(RecordText(record), u"名前");
}

// A pointer that does not translate is named, the record before the path, and nothing is
// read, written or stored.
TEST_F(EnvironmentNativesTest, AnUnreadablePointerIsNamedBeforeAnythingHappens) {
  // The block is exactly 4 bytes long, so this address is the first one past its end and no
  // character can be read there.
  const uint64_t pastBlock = ExactBlock(4) + 4;
  const uint64_t record = Block(16);
  // Gives the failing SetApplicationName row something it could wrongly replace; the name is read
  // back at the end.
  ASSERT_EQ(Call(L"SSystem_Environment_SetApplicationName", {Text(u"kept")}), L"");
  // The second row has both pointers bad and expects the message for the record, which fixes the
  // order of the checks.
  const struct {
    const wchar_t *native;
    std::vector<uint64_t> slots;
    const wchar_t *message;
  } rows[] = {
      {L"SSystem_Environment_GetEnvironmentString", {record, pastBlock},
       L"invalid pointer for pszValuePath at Environment::GetEnvironmentString"},
      {L"SSystem_Environment_GetEnvironmentString", {ExactBlock(8), pastBlock},
       L"invalid pointer for strValue at Environment::GetEnvironmentString"},
      {L"SSystem_Environment_GetApplicationName", {ExactBlock(8)},
       L"invalid pointer for strAppName at Environment::GetApplicationName"},
      {L"SSystem_Environment_SetApplicationName", {pastBlock},
       L"invalid pointer for pszAppName at Environment::SetApplicationName"},
  };
  for (const auto &row : rows) {
    // A call that raises an error here must leave R0 alone, so 77 has to survive it.
    SetR0(77);
    const uint64_t a = row.slots.size() > 0 ? row.slots[0] : 0, b = row.slots.size() > 1 ? row.slots[1] : 0;
    EXPECT_EQ(Call(row.native, {a, b}), row.message);
    EXPECT_EQ(R0(), 77u) << row.message;
  }
  // The first row passed this valid record with a bad path, so a zero quad shows that the path is
  // checked before the record is touched.
  EXPECT_EQ(vmtest::Quad(Context(), record), 0u) << "the record was not written";
  EXPECT_EQ(Call(L"SSystem_Environment_GetApplicationName", {record}), L"");
  EXPECT_EQ(RecordText(record), u"kept");
}

TEST_F(EnvironmentNativesTest, FlagsAndWritesOutsideTheSaveFolder) {
  struct Row {
    const wchar_t *set;
    const wchar_t *query;
  } rows[] = {
      {L"SSystem_Environment_EnableMovena2JITCompiler", L"SSystem_Environment_IsEnabledMovena2JITCompiler"},
      {L"SSystem_Environment_EnableMovena2JITBoundary", L"SSystem_Environment_IsEnabledMovena2JITBoundary"},
      {L"SSystem_Environment_AcceptAllFileForWriting", L"SSystem_Environment_CanOpenAllFileForWriting"},
  };
  for (const Row &row : rows) {
    // The value 2 shows that a non-zero argument switches the flag on and that the query answers
    // all ones, not the number that was stored.
    EXPECT_EQ(Call(row.set, {2}), L"");
    EXPECT_EQ(Call(row.query), L"");
    EXPECT_EQ(R0(), ~uint64_t{0});
    EXPECT_EQ(Call(row.set, {0}), L"");
    EXPECT_EQ(Call(row.query), L"");
    EXPECT_EQ(R0(), 0u);
  }
  // Accepting every file for writing widens nothing: the game folder stays read-only.
  EXPECT_EQ(Call(L"SSystem_Environment_AcceptAllFileForWriting", {1}), L"");
  // The two flags ask for a new file to write. The answer is 0, no object, although the accept
  // flag was set just before.
  EXPECT_EQ(Call(L"SSystem_File_NewOpen", {Text(Units(GamePath("written.txt"))), 0x1 | 0x4}), L"");
  EXPECT_EQ(R0(), 0u);
  // The path contains a parent step and names a file in /tmp; it is refused in the same way, with
  // no error text.
  EXPECT_EQ(Call(L"SSystem_File_NewOpen", {Text(Units("/tmp/../tmp/outside_written.txt")), 0x1 | 0x4}), L"");
  EXPECT_EQ(R0(), 0u);
}

}  // namespace
