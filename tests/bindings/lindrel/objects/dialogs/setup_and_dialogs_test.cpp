// The Setup object's digests and member protocol, the system objects made by name, the message
// box and the save/load dialog through a host-dialog double.
#include <gtest/gtest.h>
#include <zlib.h>

#include <SDL3/SDL_stdinc.h>

#include <string>
#include <vector>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/save_files.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "bindings/lindrel/objects/dialogs/bvs_setup.h"
#include "bindings/lindrel/objects/dialogs/lspi_object.h"
#include "bindings/lindrel/objects/dialogs/save_load_dialog.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "common/movenagl/font/mgl_font.h"
#include "system/file/file_confinement.h"
#include "system/platform/host_dialog.h"
#include "system/platform/open_url.h"
#include "tests/movenagl/font/fake_font_face.h"
#include "system/thread/system_locks.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/file_test_context.h"
#include "tests/lindrel/runtime/support/member_call.h"
#include "tests/lindrel/runtime/support/save_folder.h"

namespace {

// What the host was asked, and the answer it gives.
struct DialogDouble {
  // One record for one hook call, copied out of the host's arrays so that a test can read it after
  // the dialog has returned. Entry i of buttons and entry i of labels belong to the same button.
  struct Shown {
    std::string caption, message;
    std::vector<std::pair<uint32_t, int32_t>> buttons;  // flags, id
    std::vector<std::string> labels;
    // Read inside the hook, so it is the depth while the dialog is up: -1 stands for a process
    // without a system lock, 0 for a lock this thread has let go of.
    int32_t systemLockDepth;
  };
  // Static because the hook is a plain function with no user argument to carry an instance.
  // Records pile up over calls, so a test that counts them per call has to clear the list itself.
  static inline std::vector<Shown> shown;
  // The button id the hook returns until a test sets another. The save/load tests that leave it at
  // -1 get the dialog's result 2.
  static inline int32_t answer = -1;
  static int32_t Hook(const char *caption, const char *message, const SSystem::HostDialogButton *buttons,
                      uint32_t count) {
    Shown s{caption, message, {}, {}, SSystem::SystemLock != nullptr ? SSystem::SystemLock->GetLockCount() : -1};
    for (uint32_t i = 0; i < count; ++i) {
      s.buttons.emplace_back(buttons[i].flags, buttons[i].id);
      s.labels.emplace_back(buttons[i].label);
    }
    shown.push_back(s);
    return answer;
  }
  // The statics outlive each test, so the records and the answer of an earlier one are wiped
  // before the hook goes in. The hook found here is kept for the destructor to put back.
  DialogDouble() {
    shown.clear();
    answer = -1;
    previous = SSystem::SetHostDialogHook(&Hook);
  }
  ~DialogDouble() { SSystem::SetHostDialogHook(previous); }
  SSystem::HostDialogHook previous = nullptr;
};

// Reads a String result as bytes, one per wide character, so it only suits ASCII such as digests
// and paths. Null or an object of another class gives "". The object stays with the caller, who
// deletes it.
std::string SetupString(BVSObject *result) {
  auto *string = result != nullptr ? BSLCast<BVSString>(result) : nullptr;
  std::string out;
  if (string != nullptr && string->GetText() != nullptr) {
    for (const wchar_t *p = string->GetText(); *p != 0; ++p) out.push_back(static_cast<char>(*p));
  }
  return out;
}

// Bytes are added as little-endian words: 1 to 4 form 0x04030201 and the 5 starts again at the low
// byte, giving 0x04030206. Two 0xFF bytes extend to 0xFFFFFFFF and 0xFFFFFF00; their sum
// 0x1FFFFFEFF loses its top bit, which is added back at the bottom as 0xFFFFFF00. Unsigned bytes
// would give 0x0000FFFF.
TEST(SetupDigests, CheckSumSignExtendsAndCarriesAround) {
  const struct {
    std::vector<uint8_t> bytes;
    uint32_t expected;
  } rows[] = {{{1, 2, 3, 4, 5}, 0x04030206u}, {{'a', 'b', 'c'}, 0x00636261u}, {{0xFF, 0xFF}, 0xFFFFFF00u}, {{}, 0}};
  for (const auto &row : rows) {
    // The last row has no bytes at all, so a length of 0 must give 0 without reading through the
    // pointer.
    EXPECT_EQ(BVSSetup::CheckSum32(row.bytes.data(), row.bytes.size()), row.expected) << row.bytes.size();
  }
  ContextDouble context;
  BVSSetup setup;
  // The member has to reach the same sum as the static function: "abc" counts as the three bytes
  // 61, 62 and 63, not as wide characters.
  EXPECT_EQ(static_cast<uint32_t>(CallInteger(&setup, context, L"CheckSum32", {new BVSString(L"abc")})), 0x00636261u);
}

// The CRC is checked against zlib itself and the MD5 against fixed digests, since zlib offers no
// MD5 to compare with.
TEST(SetupDigests, CRC32MatchesZlibAndMD5TheRFCVectors) {
  ContextDouble context;
  BVSSetup setup;
  for (const wchar_t *text : {L"", L"a", L"The quick brown fox jumps over the lazy dog", L"0123456789abcdef!"}) {
    std::string narrow;
    for (const wchar_t *p = text; *p != 0; ++p) narrow.push_back(static_cast<char>(*p));
    // zlib's running value starts at 0, so the empty text has the CRC 0.
    const uint32_t expected =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(narrow.data()), static_cast<uInt>(narrow.size())));
    // Compared as 32 bits, because a CRC with its top bit set may come back from a script Integer
    // as a negative number.
    EXPECT_EQ(static_cast<uint32_t>(CallInteger(&setup, context, L"CalcCRC32", {new BVSString(text)})), expected)
        << narrow;
  }
  // Digests are expected in upper-case hexadecimal. The 80 digits of the last text do not fit one
  // 64-byte MD5 block, so that row also covers carrying the state from block to block.
  const std::pair<const wchar_t *, const char *> vectors[] = {
      {L"", "D41D8CD98F00B204E9800998ECF8427E"},
      {L"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {L"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {L"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto &[text, digest] : vectors) {
    BVSObject *result = nullptr;
    ASSERT_EQ(CallMember(&setup, context, L"MakeMD5Digest", {new BVSString(text)}, &result), nullptr);
    EXPECT_EQ(SetupString(result), digest);
    delete result;
  }
  // This depends on the loop above: making the digest of "abc" also recorded the pair, and the
  // static lookup finds it without a Setup object.
  EXPECT_EQ(BVSSetup::FindMD5SourceText(L"900150983CD24FB0D6963F7D28E17F72"), L"abc");
}

// A member call returns null when it succeeds and a message when it refuses, so each refusal is
// checked by its exact text.
TEST(SetupMembers, UnavailableNamesAndBadArgumentsAreRefused) {
  ContextDouble context;
  BVSSetup setup;
  // A known name without an implementation gets its own message at the call, unlike an unknown
  // name, which already fails when it is resolved.
  EXPECT_STREQ(CallMember(&setup, context, L"RebootWindows", {}),
               "Requested Windows Setup operation is unavailable on this platform");
  EXPECT_STREQ(CallMember(&setup, context, L"CalcCRC32", {}), "関数の引数の数が一致しません。");
  EXPECT_STREQ(CallMember(&setup, context, L"GetFontList", {new BVSInteger(1)}), "Setup.GetFontList requires an Array");
  EXPECT_STREQ(CallMember(&setup, context, L"GetEnvironmentVariable", {new BVSInteger(1)}),
               "Setup.GetEnvironmentVariable requires a Hash");
  // Type 6 is the first value past the button groups 0 to 5 that the table of the next test goes
  // through.
  EXPECT_STREQ(CallMember(&setup, context, L"InstallationMessageBox",
                          {new BVSString(L"t"), new BVSString(L"c"), new BVSInteger(6)}),
               "Setup.MessageBox button group is unsupported");
  // An operation other than "open" gives -1 even though no host hook is set here; a missing host
  // alone would give 1.
  EXPECT_EQ(CallInteger(&setup, context, L"ShellExecute", {new BVSString(L"print"), new BVSString(L"http://x/")}), -1);
  int32_t index = 0;
  // Setup's member names are matched with their case, so "checksum32" does not find CheckSum32.
  // The system objects further down ignore case.
  EXPECT_STREQ(setup.ResolveMemberFunction(&context, &index, L"checksum32"), "Unknown Setup method");
  // A filter is a list of label and pattern pairs parted by "|", and one pattern may name several
  // extensions parted by ";". "*.p?g" has a wildcard inside the extension, and "A|*.png|B" leaves
  // the label B without a pattern.
  struct FilterCase {
    const wchar_t *filter;
    const char *message;  // null: accepted (Integer 2)
  } filters[] = {{L"Images|*.PNG;*.jpg|All|*.*", nullptr},
                 {L"Images|*.p?g", "BrowseFileDialog requires extension-only file filters on Android"},
                 {L"A|*.png|B", "BrowseFileDialog filter requires label/pattern pairs"}};
  for (const FilterCase &f : filters) {
    BVSObject *result = nullptr;
    const char *m = CallMember(&setup, context, L"BrowseFileDialog",
                               {new BVSString(L"/sdcard/shot.png"), new BVSInteger(0), new BVSString(L""),
                                new BVSString(f.filter)},
                               &result);
    // An accepted filter still yields 2 rather than a chosen file. On a refusal the result stays
    // null, so the delete at the end of the loop does nothing.
    if (f.message == nullptr) {
      ASSERT_EQ(m, nullptr);
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(static_cast<BVSInteger *>(result)->GetValue(), 2);
    } else {
      EXPECT_STREQ(m, f.message);
    }
    delete result;
  }
  // The path has to be a String the dialog could write to; an Integer in its place is refused
  // before the filter matters.
  EXPECT_STREQ(CallMember(&setup, context, L"BrowseFileDialog",
                          {new BVSInteger(0), new BVSInteger(0), new BVSString(L""), new BVSString(L"")}),
               "BrowseFileDialog requires a mutable String path");
}

// The installer's message box: the type's low four bits pick the host's buttons, and the host's
// answer comes back as the Windows answer number.
TEST(SetupMembers, TheInstallationMessageBoxMapsGroupsAndAnswers) {
  // In the first row 0x30 has the low four bits 0, so one button shows and its answer 0 becomes 1.
  // Type 2 shows three buttons: answer 5 becomes 3 and answer 6 becomes 5. An answer that belongs
  // to no button, the 9 of the last row, becomes 0.
  DialogDouble host;
  ContextDouble context;
  BVSSetup setup;
  const struct {
    int64_t type;
    int32_t answer;
    size_t buttons;
    int64_t result;
  } rows[] = {{0x30, 0, 1, 1}, {1, 1, 2, 2}, {2, 5, 3, 3}, {2, 6, 3, 5}, {3, 3, 3, 7},
              {4, 2, 2, 6},    {5, 4, 2, 4}, {0, 9, 1, 0}};
  for (const auto &row : rows) {
    // Cleared for each row so that the size check below proves exactly one dialog per call.
    DialogDouble::shown.clear();
    DialogDouble::answer = row.answer;
    EXPECT_EQ(CallInteger(&setup, context, L"InstallationMessageBox",
                          {new BVSString(L"Install?"), new BVSString(L"Setup"), new BVSInteger(row.type)}),
              row.result)
        << row.type << "/" << row.answer;
    // Stops the test before element 0 is read from an empty list when no dialog came up.
    ASSERT_EQ(DialogDouble::shown.size(), 1u);
    EXPECT_EQ(DialogDouble::shown[0].labels.size(), row.buttons) << row.type;
    EXPECT_EQ(DialogDouble::shown[0].message, "Install?");
  }
}

// The font list: every face for flags 0 or 1, the faces that draw a test character for 2 or 4,
// nothing for flags that name no test; the result is the Array's count afterwards.
TEST(SetupMembers, FontListFlagsChooseTheFaces) {
  // The registry is shared by the process and this is the only face the test adds. The counts
  // below rely on that, and the fonts are released at the end so that later tests do not meet this
  // one.
  MovenaGL::MGLFont::RegisterFontFace(L"SetupFace", new fonttest::FakeFontFace);
  ContextDouble context;
  BVSSetup setup;
  // Flag 8 names no test and adds nothing. The other four values each add the one face, for 2 and
  // 4 because the fake face draws the test characters.
  for (const auto &[flags, added] : {std::pair<int64_t, uint32_t>{8, 0}, {0, 1}, {1, 1}, {2, 1}, {4, 1}}) {
    BVSArray list;
    // An entry put in beforehand shows that the call appends instead of replacing: with flags 0
    // the result is 1 + 1 = 2, the whole count and not the number added.
    list.Elements().Add(new BVSString(L"kept"));
    EXPECT_EQ(CallInteger(&setup, context, L"GetFontList", {new BVSReference(&list), new BVSInteger(flags)}),
              1 + added)
        << flags;
    // Looks at the second element only when it exists, since a failed count above does not end the
    // loop.
    if (added != 0 && list.GetCount() == 2) {
      EXPECT_EQ(SetupString(list.Elements().items[1]), "SetupFace") << flags;
    }
  }
  MovenaGL::MGLFont::ReleaseAllFonts();
}

// "open" or no operation with no parameters hands the file to the host as a URL; anything else
// opens nothing.
TEST(SetupMembers, ShellExecuteHandsPlainOpensToTheHost) {
  // Static because the hook below is a lambda without captures and can only reach variables of
  // static storage. It keeps its content between runs, hence the clear.
  static std::vector<std::string> opened;
  opened.clear();
  SSystem::SetOpenURLHook([](void *, const char *url) { opened.emplace_back(url); }, nullptr);
  ContextDouble context;
  BVSSetup setup;
  // The opened column is a running total: it reaches 2 after the first two rows and must stay
  // there for the refused ones. "Open" with a capital is refused, so the operation is compared
  // with its case.
  const struct {
    const wchar_t *operation, *parameters;
    int64_t result;
    size_t opened;
  } rows[] = {{L"", L"", 0, 1}, {L"open", L"", 0, 2}, {L"open", L"-x", -1, 2}, {L"print", L"", -1, 2}, {L"Open", L"", -1, 2}};
  for (const auto &row : rows) {
    EXPECT_EQ(CallInteger(&setup, context, L"ShellExecute",
                          {new BVSString(row.operation), new BVSString(L"http://example.com/"), new BVSString(row.parameters)}),
              row.result)
        << row.opened;
    // Checked after every row, so a call that returns -1 but still opens the URL is caught.
    EXPECT_EQ(opened.size(), row.opened);
  }
  EXPECT_EQ(opened.front(), "http://example.com/");
  // With the hook gone an otherwise valid open gives 1, which tells a missing host from the -1 of
  // a refused operation. The call below also leaves out the third argument, which counts as no
  // parameters.
  SSystem::SetOpenURLHook(nullptr, nullptr);
  EXPECT_EQ(CallInteger(&setup, context, L"ShellExecute", {new BVSString(L"open"), new BVSString(L"http://example.com/")}), 1)
      << "no host to hand it to";
}

// The digest pairs the archive reader looks texts up in: texts of at most 256 characters, the
// last 64 of them.
TEST(SetupDigests, DigestPairsKeepShortTextsAndTheLast64) {
  ContextDouble context;
  BVSSetup setup;
  // Called as much for its side effect as for its result: each digest made records a pair for
  // FindMD5SourceText. The text is copied into out before the String holding it is deleted.
  const auto digest = [&](const std::wstring &text) {
    BVSObject *result = nullptr;
    EXPECT_EQ(CallMember(&setup, context, L"MakeMD5Digest", {new BVSString(text.c_str())}, &result), nullptr);
    const std::wstring out = static_cast<BVSString *>(result)->GetText();
    delete result;
    return out;
  };
  // The two sides of the length limit: 256 characters are recorded, 257 are not.
  const std::wstring longest(256, L'a'), tooLong(257, L'a');
  EXPECT_EQ(BVSSetup::FindMD5SourceText(digest(longest).c_str()), longest);
  // The long text still gets its digest; only the pair is missing, and a lookup that finds nothing
  // gives an empty text.
  EXPECT_EQ(BVSSetup::FindMD5SourceText(digest(tooLong).c_str()), L"");
  // With the 63 texts after it, "first" is the oldest of exactly 64 pairs. The pair of the
  // 256-character text is older still and has made room by then. One further digest pushes "first"
  // out.
  const std::wstring first = digest(L"first");
  for (int i = 0; i < 63; ++i) digest(L"text " + std::to_wstring(i));
  EXPECT_EQ(BVSSetup::FindMD5SourceText(first.c_str()), L"first") << "64 pairs are kept";
  digest(L"one more");
  EXPECT_EQ(BVSSetup::FindMD5SourceText(first.c_str()), L"") << "the oldest goes";
}

// Three variables are planted: a lower-case name that should pass, a name with SECRET and TOKEN
// that must not reach the script, and a locale name that should.
TEST(SetupMembers, TheEnvironmentHandsOnlyHarmlessVariables) {
  ContextDouble context;
  BVSSetup setup;
  SDL_Environment *environment = SDL_GetEnvironment();
  // The last argument lets SDL overwrite a variable of the same name that was already set, so the
  // values do not depend on the machine.
  SDL_SetEnvironmentVariable(environment, "lc_ruxal_test", "/x", true);
  SDL_SetEnvironmentVariable(environment, "RUXAL_TEST_SECRET_TOKEN", "hunter2", true);
  SDL_SetEnvironmentVariable(environment, "LC_TIME", "C", true);
  BVSHash hash;
  BVSObject *result = nullptr;
  EXPECT_STREQ(CallMember(&setup, context, L"GetEnvironmentVariable", {}, &result), "関数の引数の数が一致しません。");
  // The call is put together by hand: the object itself comes first and its arguments follow. The
  // Hash is a local variable, so what the member wrote can be read from it afterwards.
  ObjectList list;
  list.Add(&setup);
  list.Add(&hash);
  int32_t index = BVSSetup::FindMember(L"GetEnvironmentVariable");
  ASSERT_EQ(setup.InvokeMemberFunction(&context, index, list), nullptr);
  // The member leaves its return value on the context's stack. It is popped and deleted here
  // because the test only looks at the Hash.
  delete context.Pop();
  EXPECT_EQ(hash.Find(L"RUXAL_TEST_SECRET_TOKEN"), nullptr);
  EXPECT_NE(hash.Find(L"LC_TIME"), nullptr);
  // Keys are made upper case.
  auto *path = BSLCast<BVSString>(hash.Find(L"LC_RUXAL_TEST"));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(SetupString(path), "/x");
  // SDL's environment is shared by the whole process, so the planted names are taken out again for
  // the tests that follow.
  for (const char *name : {"lc_ruxal_test", "RUXAL_TEST_SECRET_TOKEN", "LC_TIME"}) SDL_UnsetEnvironmentVariable(environment, name);
}

// Objects made by name belong to the caller, which deletes each one. A name that is no system
// object gives null, not an error message.
TEST(SystemObjects, ClassNamesIgnoreCaseAndMembersToo) {
  ContextDouble context;
  for (const wchar_t *name : {L"WINMESSAGEBOX", L"menu", L"SaveLoadDialog", L"fontdialog", L"MCIPlayer",
                              L"CommonConfigDialog"}) {
    BVSObject *object = CreateSystemObject(&context, name);
    // The first letter of the class name is enough to tell the rows apart in a failure message.
    ASSERT_NE(object, nullptr) << static_cast<char>(name[0]);
    delete object;
  }
  EXPECT_EQ(CreateSystemObject(&context, L"transitionsprite"), nullptr);
  BVSObject *font = CreateSystemObject(&context, L"FontDialog");
  int32_t index = -1;
  ASSERT_EQ(font->ResolveMemberFunction(&context, &index, L"DOMODAL"), nullptr);
  // The font dialog answers 2 at once, the number the other dialogs give for Cancel.
  EXPECT_EQ(CallInteger(font, context, L"DOMODAL", {}), 2);
  delete font;
  BVSObject *menu = CreateSystemObject(&context, L"Menu");
  EXPECT_EQ(CallInteger(menu, context, L"SetWindowMenu", {}), 0);
  delete menu;
}

TEST(SystemObjects, TheMessageBoxMapsGroupsAndAnswers) {
  DialogDouble host;
  ContextDouble context;
  BVSObject *box = CreateSystemObject(&context, L"WinMessageBox");
  auto *structure = BSLCast<BVSStructure>(box);
  // A script fills in the box's members and then calls DoModal, which reads them, so the test
  // drives it through the same structure interface.
  ASSERT_NE(structure, nullptr);
  // Only the low four bits of 0x24 choose the buttons; the 0x20 above them must not disturb the
  // group.
  structure->SetMemberInteger(L"nMBType", 0x24);  // group 4: Yes and No
  structure->SetMemberText(L"strMessage", L"Quit?");
  DialogDouble::answer = 2;                       // the host's Yes
  EXPECT_EQ(CallInteger(box, context, L"DoModal", {}), 6);
  ASSERT_EQ(DialogDouble::shown.size(), 1u);
  EXPECT_EQ(DialogDouble::shown[0].message, "Quit?");
  EXPECT_EQ(DialogDouble::shown[0].labels.size(), 2u);
  // Every group shows its own buttons and every answer comes back as its Windows id.
  const struct {
    // The same numbers as in the installer's table, with the first label added: group 5 starts
    // with Retry where group 1 starts with OK. The host's 9 matches no button and gives 0.
    int64_t type;
    int32_t answer;
    std::string firstButton;
    int64_t result;
  } rows[] = {{0, 0, "OK", 1},    {1, 1, "OK", 2},    {2, 5, "Abort", 3}, {2, 6, "Abort", 5},
              {3, 3, "Yes", 7},   {5, 4, "Retry", 4}, {0, 9, "OK", 0}};
  for (const auto &row : rows) {
    DialogDouble::shown.clear();
    DialogDouble::answer = row.answer;
    // The one box is used for every row, so DoModal has to read the type anew each time it runs.
    structure->SetMemberInteger(L"nMBType", row.type);
    EXPECT_EQ(CallInteger(box, context, L"DoModal", {}), row.result) << row.type << "/" << row.answer;
    ASSERT_EQ(DialogDouble::shown.size(), 1u);
    EXPECT_EQ(DialogDouble::shown[0].labels.front(), row.firstButton) << row.type;
  }
  // Groups end at 5, and the next value is refused with a message instead of showing a default set
  // of buttons.
  structure->SetMemberInteger(L"nMBType", 6);
  EXPECT_STREQ(CallMember(box, context, L"DoModal", {}), "WinMessageBox button group is unsupported");
  delete box;
}

// The request is built without showing a dialog, so order, flags and ids can be checked directly.
// Button ids are slot numbers, which lets the host's answer name the slot.
TEST(SaveLoadDialog, SavingOffersTheFirstFreeSlotFirstAndCancelLast) {
  SaveLoadRequest request;
  BuildSaveLoadRequest(request, false, {{1, "No.1  2026/01/02 03:04"}, {2, "No.2"}}, 3);
  ASSERT_EQ(request.buttons.size(), 4u);
  EXPECT_EQ(std::string(request.buttons[0].label), "New save (No.3)");
  // The free slot carries the default mark, so simply confirming a save never picks an existing
  // one.
  EXPECT_EQ(request.buttons[0].flags, SSystem::kHostDialogDefaultButton);
  EXPECT_EQ(request.buttons[0].id, 3);
  EXPECT_EQ(request.buttons[1].id, 1);
  EXPECT_EQ(request.buttons[2].id, 2);
  EXPECT_EQ(std::string(request.buttons[3].label), "Cancel");
  EXPECT_EQ(request.buttons[3].flags, SSystem::kHostDialogCancelButton);
  EXPECT_EQ(request.buttons[3].id, kSaveSlotCancel);
  EXPECT_EQ(request.message, "Select a slot for the save.");
  // The same request object is filled again: two buttons afterwards, not six, show that the old
  // ones were dropped. Loading also ignores the free slot 1, so slot 5 comes first and takes the
  // default mark.
  BuildSaveLoadRequest(request, true, {{5, "No.5"}}, 1);
  ASSERT_EQ(request.buttons.size(), 2u);
  EXPECT_EQ(request.buttons[0].flags, SSystem::kHostDialogDefaultButton);
  EXPECT_EQ(request.title, "Load");
  // Every slot used: saving offers only the existing saves, none of them the default.
  BuildSaveLoadRequest(request, false, {{1, "No.1"}, {99, "No.99"}}, -1);
  // A free slot of -1 means there is none. The two saves and Cancel remain, and slot 1 has no
  // flag, so overwriting it takes a deliberate choice.
  ASSERT_EQ(request.buttons.size(), 3u);
  EXPECT_EQ(request.buttons[0].id, 1);
  EXPECT_EQ(request.buttons[0].flags, 0u);
  EXPECT_EQ(request.title, "Save");
}

// The number is padded with zeros to the digits asked for: 1 with 4 digits gives 0001. With 0
// digits 12 stays as it is, and 12 digits are cut to 8, so 7 gives 00000007.
TEST(SaveLoadDialog, SlotPathsKeepTheirDigitsAndStayInTheSaveFolder) {
  EXPECT_EQ(SaveSlotPath(L"save", 4, L".bmp", 1), L"save0001.bmp");
  EXPECT_EQ(SaveSlotPath(L"save", 0, L".bmp", 12), L"save12.bmp");
  EXPECT_EQ(SaveSlotPath(L"save", 12, L".bmp", 7), L"save00000007.bmp");
  // A name that would leave the save folder yields an empty path: by a parent step, by an absolute
  // base, or by a parent step that only arrives with the extension.
  EXPECT_EQ(SaveSlotPath(L"../save", 4, L".bmp", 1), L"");
  EXPECT_EQ(SaveSlotPath(L"/etc/save", 4, L".bmp", 1), L"");
  EXPECT_EQ(SaveSlotPath(L"data\\save", 4, L"/../x", 1), L"");
}

TEST(SaveLoadDialog, LoadingWithoutSavesShowsOnlyCancelAndRestoresTheSystemLock) {
  DialogDouble host;
  ContextDouble context;
  // An earlier test may already have made the locks, so they are created only when missing.
  if (SSystem::SystemLock == nullptr) SSystem::CreateSystemLocks();
  BVSObject *dialog = CreateSystemObject(&context, L"SaveLoadDialog");
  auto *structure = BSLCast<BVSStructure>(dialog);
  structure->SetMemberText(L"strSaveBase", L"nosuchsave_");
  // Taken three times on this thread to show that the dialog gives up every level, not just one.
  // Otherwise the other threads would stay blocked for as long as the user thinks.
  for (int i = 0; i < 3; ++i) SSystem::SystemLock->Lock();
  // With no save to offer the dialog still appears, so the player learns why nothing can be
  // loaded; the host's -1 then ends it with 2.
  EXPECT_EQ(CallInteger(dialog, context, L"DoModal", {new BVSInteger(1)}), 2);
  ASSERT_EQ(DialogDouble::shown.size(), 1u);
  EXPECT_EQ(DialogDouble::shown[0].message, "There is no saved game.");
  EXPECT_EQ(DialogDouble::shown[0].labels, std::vector<std::string>{"Cancel"});
  EXPECT_EQ(DialogDouble::shown[0].systemLockDepth, 0);
  // The depth has to be back at 3, or the three unlocks at the end would no longer match.
  EXPECT_EQ(SSystem::SystemLock->GetLockCount(), 3);
  // Any mode but 0 loads, also one beyond 32 bits.
  EXPECT_EQ(CallInteger(dialog, context, L"DoModal", {new BVSInteger(int64_t{1} << 32)}), 2);
  // 1 << 32 cut to 32 bits would be 0 and would ask for a save; the loading message shows that the
  // whole number was tested.
  ASSERT_EQ(DialogDouble::shown.size(), 2u);
  EXPECT_EQ(DialogDouble::shown[1].message, "There is no saved game.");
  // Saving into the first free slot writes its number back.
  DialogDouble::answer = 1;
  // Slot 1 is free because no file matches the base name. The result 6 reports a choice, and the
  // chosen number is found in nSaveFileNum.
  EXPECT_EQ(CallInteger(dialog, context, L"DoModal", {new BVSInteger(0)}), 6);
  EXPECT_EQ(structure->GetMemberInteger(L"nSaveFileNum", 0), 1);
  DialogDouble::answer = kSaveSlotCancel;
  // The -1 is a marker: cancelling must leave the member alone, so it has to be there afterwards.
  structure->SetMemberInteger(L"nSaveFileNum", -1);
  EXPECT_EQ(CallInteger(dialog, context, L"DoModal", {new BVSInteger(0)}), 2);
  EXPECT_EQ(structure->GetMemberInteger(L"nSaveFileNum", 0), -1);
  // Balances the three locks above, so the next test finds the system lock free.
  for (int i = 0; i < 3; ++i) SSystem::SystemLock->Unlock();
  delete dialog;
}

// Title records are structures the game built; the double makes them again by their type name.
struct TitleRecords : ContextDouble {
  // A null name is treated as an empty one. Names other than the two record types are left to the
  // base double.
  BVSObject *CreateObject(const wchar_t *typeName) override {
    const std::wstring name = typeName != nullptr ? typeName : L"";
    if (name == L"SaveTitle" || name == L"SaveTime") return new BVSStructure(typeName);
    return ContextDouble::CreateObject(typeName);
  }
};

// A save whose title record holds the save time (year 0 leaves it out) and a title.
void WriteTitledSave(FileTestContext &context, const runtime_test::SaveFolder &folder, const std::string &name,
                     int32_t year, const wchar_t *title) {
  auto *when = new BVSStructure(L"SaveTime");
  // In the order of the names below: month 1, day 2, 03:04, which the dialog prints with leading
  // zeros as 01/02 03:04.
  const int32_t fields[] = {year, 1, 2, 3, 4};
  const wchar_t *names[] = {L"nYear", L"nMonth", L"nDay", L"nHour", L"nMinute"};
  for (int i = 0; i < 5; ++i) when->AddMember(names[i], new BVSInteger(fields[i]));
  BVSStructure record(L"SaveTitle");
  record.AddMember(L"timeHadSaved", when);
  record.AddMember(L"strTitleText", new BVSString(title));
  // A save carries a game object next to its title record; the labels use only the record, so any
  // small object will do.
  BVSString object(L"o");
  runtime_test::WriteWholeFile(folder / name, "");
  BVSFile file;
  // The names used are plain ASCII, so widening them character by character is enough.
  ASSERT_EQ(file.OpenPath(std::wstring(name.begin(), name.end()).c_str(), 6, &context), nullptr);
  ASSERT_EQ(SaveFiles::WriteSave(&file, &object, &record, false, false, &context), nullptr);
  ASSERT_FALSE(file.CloseAll());  // true only when the commit failed
}

TEST(SaveLoadDialog, LabelsComeFromTheSavesTitleRecords) {
  DialogDouble host;
  TitleRecords records;
  runtime_test::SaveFolder folder;
  FileTestContext context(records, folder.Path());
  // The session's save folder is one the engine may read and write.
  struct Confined {
    explicit Confined(const std::string &root) { SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(root)}); }
    // The roots are global. Clearing them in a destructor also covers an ASSERT that leaves the
    // test early, and it runs before the save folder goes away.
    ~Confined() { SSystem::ClearConfinementRoots(); }
  } confined(folder.Path());
  // Slot 1 has a date and a title, slot 2 neither, slot 3 is missing and slot 4 holds no valid
  // save, so each way of making a label occurs once.
  WriteTitledSave(context, folder, "slot0001.sav", 2026, L"第一章");
  WriteTitledSave(context, folder, "slot0002.sav", 0, L"");
  runtime_test::WriteWholeFile(folder / "slot0004.sav", "not a save");
  BVSObject *dialog = CreateSystemObject(&context, L"SaveLoadDialog");
  // RunSaveLoadDialog takes the object itself, which lets the test hand it the context with the
  // save folder.
  auto *lspi = dynamic_cast<LspiObject *>(dialog);
  ASSERT_NE(lspi, nullptr);
  lspi->SetMemberText(L"strSaveBase", L"slot");
  lspi->SetMemberText(L"strSaveExt", L".sav");
  EXPECT_EQ(RunSaveLoadDialog(*lspi, &context, 1), 2);
  ASSERT_EQ(DialogDouble::shown.size(), 1u);
  EXPECT_EQ(DialogDouble::shown[0].message, "Select the saved game to load.");
  // The escaped bytes are the title in UTF-8, so labels reach the host in that encoding. A save
  // without date and title, and a file that cannot be read as a save, are still offered by number
  // alone.
  EXPECT_EQ(DialogDouble::shown[0].labels,
            (std::vector<std::string>{"No.1  2026/01/02 03:04  \xe7\xac\xac\xe4\xb8\x80\xe7\xab\xa0", "No.2",
                                      "No.4", "Cancel"}));
  // Ids follow the slot numbers and not the positions: the third button is slot 4. Flag 1 marks
  // the first save as the default and flag 2 marks Cancel.
  EXPECT_EQ(DialogDouble::shown[0].buttons,
            (std::vector<std::pair<uint32_t, int32_t>>{{1, 1}, {0, 2}, {0, 4}, {2, kSaveSlotCancel}}));
  // Saving offers the gap at slot 3 first.
  EXPECT_EQ(RunSaveLoadDialog(*lspi, &context, 0), 2);
  ASSERT_EQ(DialogDouble::shown.size(), 2u);
  EXPECT_EQ(DialogDouble::shown[1].labels.front(), "New save (No.3)");
  delete dialog;
}

}  // namespace

namespace {

// A copy of a system object is of its class, answers its engine members and holds the values
// the original had.
TEST(SystemObjects, ADuplicateKeepsTheClassMembersAndTheValuesSet) {
  DialogDouble host;
  ContextDouble context;
  BVSObject *box = CreateSystemObject(&context, L"WinMessageBox");
  auto *structure = BSLCast<BVSStructure>(box);
  ASSERT_NE(structure, nullptr);
  structure->SetMemberInteger(L"nMBType", 0x24);
  structure->SetMemberText(L"strMessage", L"Quit?");
  // The copy is a separate object: it is run here while the original still exists, and both are
  // deleted at the end.
  BVSObject *copy = box->Duplicate();
  ASSERT_NE(copy, nullptr);
  auto *copied = BSLCast<BVSStructure>(copy);
  ASSERT_NE(copied, nullptr);
  // The fallback of -1 would show if the member were missing from the copy.
  EXPECT_EQ(copied->GetMemberInteger(L"nMBType", -1), 0x24);
  DialogDouble::shown.clear();
  DialogDouble::answer = 3;  // the host's No
  // Running the copy proves more than its members do: it answers DoModal as a message box, with
  // the group and the text taken over from the original.
  EXPECT_EQ(CallInteger(copy, context, L"DoModal", {}), 7);
  ASSERT_EQ(DialogDouble::shown.size(), 1u);
  EXPECT_EQ(DialogDouble::shown[0].message, "Quit?");
  EXPECT_EQ(DialogDouble::shown[0].labels.size(), 2u);
  delete copy;
  delete box;
}

}  // namespace
