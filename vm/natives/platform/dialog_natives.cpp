// The dialog and shell natives. Only the shell request does something here: the URL goes to
// the host through the open-URL channel, which passes only http, https and mailto. The dialog
// natives check their arguments as every native does, log that the platform has no such
// dialog and answer -1.
#include <SDL3/SDL_log.h>

#include <cstring>

#include "vm/machine/standard_vm.h"
#include "vm/natives/family_natives.h"
#include "vm/natives/family_support.h"
#include "vm/natives/platform/progressive_dialog_object.h"
#include "system/platform/message_edit_box.h"
#include "system/platform/open_url.h"

// The registration names both bases, Object and SSystem::SProgressiveDialog. OnDialog below looks
// script objects up as the dialog type rather than as this class, so the second base has to stay
// listed with the first.
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::ProgressiveDialogObject, "BVSMovena2::ProgressiveDialogObject",
                            BVSMovena2::Object, SSystem::SProgressiveDialog)

namespace BVSMovena2 {

// Covers the object that was deleted without ever being created: createAsked_ is still false, so
// the close is issued here. After Create the dialog base, destroyed next, reports its own close,
// and a second call here would log the line twice.
ProgressiveDialogObject::~ProgressiveDialogObject() {
  if (!createAsked_) SSystem::SProgressiveDialog::Close();
}

const wchar_t *ProgressiveDialogObject::GetTypeName() const { return L"SSystem::ProgressiveDialog"; }

// The flag is set before the base call and is not reset afterwards, so closing the dialog does not
// change what the destructor does.
void ProgressiveDialogObject::Create() {
  createAsked_ = true;
  SSystem::SProgressiveDialog::Create();
}

namespace {

// The text goes through "%s", so a percent sign in it is printed and not taken as a format.
void LogNotSupported(const char *text) { SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", text); }

// A text argument whose first unit does not translate counts as no text.
void ReadDialogText(ProcessorContext *context, uint64_t address) {
  // The text is read into a local and dropped; only the argument check matters. Address 0 means no
  // text and skips the read.
  std::u16string text;
  if (address != 0) ReadTextArgument(context, address, text);
}

// The window argument is looked up and not used: no message either way.
void LookUpDialogWindow(ProcessorContext *context, uint64_t address) {
  (void)LookUpObject<Object>(context, address);
}

// Shared body of the open and save dialogs. A bad edit record ends the call with the caller's own
// error text; the remaining arguments are examined for form's sake, and failures there do not stop
// it. The result is then -1.
const wchar_t *BrowseFileDialog(ProcessorContext *c, uint64_t *a, const wchar_t *invalid,
                                const char *notSupported) {
  NativeArguments args(c, a);
  // Zero passes as "no initial text"; any other address must cover 16 bytes.
  if (!CheckOptionalPointer(c, args[0], 16)) return invalid;
  ReadDialogText(c, args[1]);
  ReadDialogText(c, args[2]);
  (void)CheckPointer(c, args[3], 8);  // the filter list: not used
  // The window is argument 5 here, but argument 4 in the directory and edit-box natives, which
  // take one argument less before it.
  LookUpDialogWindow(c, args[5]);
  LogNotSupported(notSupported);
  ResultRegister(c) = ~uint64_t{0};
  return nullptr;
}

// Common frame of the progress dialog methods: argument 0 is the object, and the script's own
// arguments start at 1. If the object is missing or of another type, the given error text is
// returned and the result register keeps its value. Otherwise the operation runs and the call
// succeeds.
template <class Operation>
const wchar_t *OnDialog(ProcessorContext *context, uint64_t *arguments, const wchar_t *invalid,
                        Operation operation) {
  NativeArguments args(context, arguments);
  auto *dialog = LookUpObject<SSystem::SProgressiveDialog>(context, args[0]);
  if (dialog == nullptr) return invalid;
  operation(*dialog, args);
  // Written after the operation, so the answer is -1 whatever the operation did.
  ResultRegister(context) = ~uint64_t{0};
  return nullptr;
}

}  // namespace

Object *NewProgressiveDialogObject(ProcessorContext *, uint32_t) { return new ProgressiveDialogObject; }

// Passes a script's open request to the host and returns the host's answer. Each text is optional:
// address 0 and a failed read both end as a null pointer, while a readable empty text stays an
// empty string.
const wchar_t *DialogNative_OpenShellFile(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  std::u16string url, parameters, directory;
  const bool hasUrl = args[0] != 0 && ReadTextArgument(c, args[0], url);
  const bool hasParameters = args[2] != 0 && ReadTextArgument(c, args[2], parameters);
  const bool hasDirectory = args[3] != 0 && ReadTextArgument(c, args[3], directory);
  // Named locals, because the c_str() pointers handed to OpenURL must stay valid until it returns.
  const std::wstring wideUrl = WideOfUnits(url), wideParameters = WideOfUnits(parameters),
                     wideDirectory = WideOfUnits(directory);
  // Argument 1 is cut to its low 32 bits and taken as signed, so 0xFFFFFFFF arrives as -1.
  const int32_t result = SSystem::OpenURL(hasUrl ? wideUrl.c_str() : nullptr,
                                          static_cast<int32_t>(static_cast<uint32_t>(args[1])),
                                          hasParameters ? wideParameters.c_str() : nullptr,
                                          hasDirectory ? wideDirectory.c_str() : nullptr, 0, nullptr);
  // Widened through int64_t to keep the sign: -1 becomes sixteen F digits, not 0x00000000FFFFFFFF.
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  return nullptr;
}

const wchar_t *DialogNative_ActivateWindow(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  ReadDialogText(c, args[0]);
  ReadDialogText(c, args[1]);
  LogNotSupported("SSystem::ActivateWindow: not supported by the SDL backend yet");
  ResultRegister(c) = ~uint64_t{0};
  return nullptr;
}

// Same pattern as BrowseFileDialog, without a filter list and with the window one place earlier.
const wchar_t *DialogNative_BrowseDirectoryDialog(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  if (!CheckOptionalPointer(c, args[0], 16)) return L"invalid pointer for strInitEdit at SSystem::BrowseDirectoryDialog";
  ReadDialogText(c, args[1]);
  ReadDialogText(c, args[2]);
  LookUpDialogWindow(c, args[4]);
  LogNotSupported("SSystem::BrowseDirectoryDialog: not supported by the SDL backend yet");
  ResultRegister(c) = ~uint64_t{0};
  return nullptr;
}

const wchar_t *DialogNative_BrowseOpenFileDialog(ProcessorContext *c, uint64_t *a) {
  return BrowseFileDialog(c, a, L"invalid pointer for strInitEdit at SSystem::BrowseOpenFileDialog",
                          "SSystem::BrowseOpenFileDialog: not supported by the SDL backend yet");
}

const wchar_t *DialogNative_BrowseSaveFileDialog(ProcessorContext *c, uint64_t *a) {
  return BrowseFileDialog(c, a, L"invalid pointer for strInitEdit at SSystem::BrowseSaveFileDialog",
                          "SSystem::BrowseSaveFileDialog: not supported by the SDL backend yet");
}

// Unlike the browse dialogs, this one follows the edit record to its text, and its result comes
// from SSystem::MessageEditBox instead of a fixed -1.
const wchar_t *DialogNative_MessageEditBox(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  if (args[0] != 0) {
    uint8_t *record = CheckPointer(c, args[0], 16);
    if (record == nullptr) return L"invalid pointer for strInitEdit at SSystem::MessageEditBox";
    uint64_t text = 0;
    // The first 8 bytes of the record are the address of its text. They are copied out because the
    // record need not be aligned for a uint64_t; a zero address is skipped by ReadDialogText.
    std::memcpy(&text, record, 8);
    ReadDialogText(c, text);
  }
  ReadDialogText(c, args[1]);
  ReadDialogText(c, args[2]);
  LookUpDialogWindow(c, args[4]);
  ResultRegister(c) = static_cast<uint64_t>(int64_t{SSystem::MessageEditBox()});
  return nullptr;
}

const wchar_t *ProgressiveDialogNative_Create(ProcessorContext *c, uint64_t *a) {
  return OnDialog(c, a, L"invalid this pointer at ProgressiveDialog::Create",
                  [c](SSystem::SProgressiveDialog &dialog, NativeArguments &args) {
                    // The window is looked up before Create, which is virtual and so reaches
                    // ProgressiveDialogObject::Create and sets its flag.
                    LookUpDialogWindow(c, args[2]);
                    dialog.Create();
                  });
}

const wchar_t *ProgressiveDialogNative_Close(ProcessorContext *c, uint64_t *a) {
  return OnDialog(c, a, L"invalid this pointer at ProgressiveDialog::Close",
                  [](SSystem::SProgressiveDialog &dialog, NativeArguments &) { dialog.Close(); });
}

const wchar_t *ProgressiveDialogNative_SetCaption(ProcessorContext *c, uint64_t *a) {
  return OnDialog(c, a, L"invalid this pointer at ProgressiveDialog::SetCaption",
                  [c](SSystem::SProgressiveDialog &dialog, NativeArguments &args) {
                    ReadDialogText(c, args[1]);
                    // The caption is read for its check only; the dialog gets null, never the
                    // script's text. SetMessage does the same.
                    dialog.SetCaption(nullptr);
                  });
}

const wchar_t *ProgressiveDialogNative_SetMessage(ProcessorContext *c, uint64_t *a) {
  return OnDialog(c, a, L"invalid this pointer at ProgressiveDialog::SetMessage",
                  [c](SSystem::SProgressiveDialog &dialog, NativeArguments &args) {
                    ReadDialogText(c, args[1]);
                    dialog.SetMessage(nullptr);
                  });
}

const wchar_t *ProgressiveDialogNative_SetStatus(ProcessorContext *c, uint64_t *a) {
  // The script's progress values are not read; the dialog is called with zeros.
  return OnDialog(c, a, L"invalid this pointer at ProgressiveDialog::SetStatus",
                  [](SSystem::SProgressiveDialog &dialog, NativeArguments &) { dialog.SetStatus(0, 0); });
}

// The dialog is not asked anything: a valid object answers -1 through OnDialog, and only an
// invalid one gives an error.
const wchar_t *ProgressiveDialogNative_IsCanceled(ProcessorContext *c, uint64_t *a) {
  return OnDialog(c, a, L"invalid this pointer at ProgressiveDialog::IsCanceled",
                  [](SSystem::SProgressiveDialog &, NativeArguments &) {});
}

}  // namespace BVSMovena2
