/*
 * Gives scripts a Dialog class with item records, a caption, item access by text id and message
 * boxes. A script fills ElementInfo records, SetCustomItems translates them into engine items, and
 * the remaining instance natives read or change those items through the dialog inside the object's
 * CMDialogWindow. Construct creates that window, so it has to run before the natives that use
 * DialogThis. The modal loop and the file choosers only log a warning and answer -1, while
 * MessageBox goes to the platform.
 */
#include "bindings/calmeth/media/cm_dialog_class.h"

#include <SDL3/SDL_log.h>

#include <vector>

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/media/cm_dialog_window.h"
#include "bindings/calmeth/system/stream/cm_stream_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "system/platform/message_box.h"
#include "system/thread/s_exception.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMDialogClass, "Calmeth::CMDialogClass", CMDerivedStreamClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMDialogClass::ElementInfoClass, "Calmeth::CMDialogClass::ElementInfoClass", CMClass)

namespace dialog_members {

// The msgbox and item values are plain numbers, the editbox styles and flags are bits to combine.
// The button kind is a two-bit field under flagMaskTypeButton: 256, 512, or both for neutral
// (768). It has to be masked and then compared, since testing bit 256 alone would also match a
// neutral button.
constexpr CMIntegerConstant kConstants[] = {
    {L"msgboxStyleOk", 0},         {L"msgboxStyleOkCancel", 1},     {L"msgboxStyleYesNo", 2},
    {L"msgboxStyleYesNoCancel", 3}, {L"msgboxStyleRetryCancel", 4}, {L"msgboxStyleAbortRetryIgnore", 5},
    {L"msgboxResultOk", 0},        {L"msgboxResultCancel", 1},      {L"msgboxResultYes", 2},
    {L"msgboxResultNo", 3},        {L"msgboxResultRetry", 4},       {L"msgboxResultAbort", 5},
    {L"msgboxResultIgnore", 6},    {L"msgboxResultUser", 7},        {L"editboxStyleMultiLine", 1},
    {L"editboxStyleNumber", 2},    {L"editboxStylePassword", 4},    {L"itemNull", 0},
    {L"itemText", 1},              {L"itemEdit", 2},                {L"itemButton", 3},
    {L"itemCheck", 4},             {L"itemRadio", 5},               {L"itemGroupBox", 6},
    {L"itemProgress", 7},          {L"itemScroll", 8},              {L"itemDropDownList", 9},
    {L"flagEndOfLine", 1},         {L"flagEndOfRadio", 2},          {L"flagEndOfGroupBox", 4},
    {L"flagLineCenter", 8},        {L"flagLineRight", 16},          {L"flagFullWidth", 32},
    {L"flagMaskTypeButton", 768},  {L"flagPositiveButton", 256},    {L"flagNegativeButton", 512},
    {L"flagNeutralButton", 768},   {L"flagMinWidth", 1024},         {L"flagArrangeCol1", 4096},
    {L"flagArrangeCol2", 8192},    {L"flagArrangeCol3", 16384},     {L"flagArrangeCol4", 32768},
};

// Turns the script's this into the window that Construct attached. The natives that call it return
// null at once when it finds none.
CMDialogWindow *DialogThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<CMDialogWindow>(ctx, self, CMThisForm::kPlain, L"Dialog", nullptr);
}


CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // Only the bare wrapper is looked up, because DialogThis would search for a window that does not
  // exist yet.
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, L"Dialog.<init> の this が Dialog ではありません");
  // The window receives the machine and the script object along with its creation. From here on
  // the wrapper has charge of it, and nothing in this function deletes it.
  AttachStream(wrapper, new CMDialogWindow(ctx->GetMachine(), self));
  return nullptr;
}

// Translates the script array into engine items in one pass and hands them over together. A
// missing argument or one that is not an array returns early and leaves the dialog's items as they
// were.
CMObject *SetCustomItems(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMDialogWindow *window = DialogThis(ctx, self);
  if (window == nullptr) return nullptr;
  CMObject *value = CMNativeArguments(arguments, count).GetObject(0);
  auto *array = value != nullptr ? BSLCast<CMArray>(value) : nullptr;
  if (array == nullptr) return nullptr;
  const uint32_t n = array->GetElementCount();
  // These vectors own the texts that infos points to. They get their full size now and must not
  // grow later, since moving the strings could invalidate the pointers; those pointers are good
  // only until this function returns.
  std::vector<SSystem::SString> ids(n), texts(n);
  std::vector<SSystem::SCustomDialog::ItemInfo> infos(n);
  for (uint32_t i = 0; i < n; ++i) {
    SSystem::SCustomDialog::ItemInfo &info = infos[i];
    info = {};
    // Every item, a null element's too, calls back into this window.
    info.callback = &CMDialogWindow::ItemThunk;
    info.userData = window;
    CMObject *element = array->ElementAt(i);
    CMObject *record = element != nullptr ? element->Dereference() : nullptr;
    // A null element keeps its slot with default values, so the count stays n and the items after
    // it keep their index.
    if (record == nullptr) continue;
    bool missing = false;
    ids[i] = CMObject::GetMemberText(record, ctx, L"strID", nullptr, &missing);
    texts[i] = CMObject::GetMemberText(record, ctx, L"strText", nullptr, &missing);
    // A record whose texts cannot be read does not stop the script: the exception is dropped and
    // the item is still built from what was found.
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
    info.id = ids[i].GetWideCharArray();
    info.text = texts[i].GetWideCharArray();
    // The script's integers have 64 bits and the engine's fields 32, so each cast here keeps the
    // low half.
    info.type = static_cast<int32_t>(ReadMemberInteger(ctx, record, L"type"));
    info.flags = static_cast<int32_t>(ReadMemberInteger(ctx, record, L"nFlags"));
    info.optionalFlags = static_cast<int32_t>(ReadMemberInteger(ctx, record, L"optFlags"));
    info.minimumWidth = static_cast<int32_t>(ReadMemberInteger(ctx, record, L"nMinWidth"));
    info.value = static_cast<int32_t>(ReadMemberInteger(ctx, record, L"nValue"));
    info.rangeMinimum = static_cast<int32_t>(ReadMemberInteger(ctx, record, L"minRange"));
    info.rangeMaximum = static_cast<int32_t>(ReadMemberInteger(ctx, record, L"maxRange"));
  }
  // An empty array still gets here and passes a count of 0, unlike a null argument.
  window->GetDialog().SetItems(infos.data(), n);
  return nullptr;
}

CMObject *SetCaption(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMDialogWindow *window = DialogThis(ctx, self);
  if (window == nullptr) return nullptr;
  SSystem::SString caption;
  // caption is the storage behind the pointer that TextArgumentOrNull returns, so it is declared
  // outside the call. The other natives use their id string in the same way.
  window->GetDialog().SetCaption(TextArgumentOrNull(CMNativeArguments(arguments, count), 0, caption));
  return ctx->NewBoolean(true);
}

// Shows nothing and does not read its arguments. It still checks this first, so a call without a
// window returns null rather than -1. None of the msgboxResult constants is negative, which keeps
// -1 distinct from a button.
CMObject *DoModal(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (DialogThis(ctx, self) == nullptr) return nullptr;
  SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", "SCustomDialog::DoModal: not supported by the SDL backend yet");
  return ctx->NewInteger(-1, 7);
}

CMObject *GetInputInteger(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMDialogWindow *window = DialogThis(ctx, self);
  if (window == nullptr) return nullptr;
  SSystem::SString id;
  return ctx->NewInteger(window->GetDialog().GetItemInteger(TextArgumentOrNull(CMNativeArguments(arguments, count), 0, id)), 7);
}

CMObject *GetInputString(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMDialogWindow *window = DialogThis(ctx, self);
  if (window == nullptr) return nullptr;
  SSystem::SString id;
  const wchar_t *text = window->GetDialog().GetItemText(TextArgumentOrNull(CMNativeArguments(arguments, count), 0, id));
  // A null from the dialog becomes an empty String, so the script can use the result without a
  // null test.
  return ctx->NewString(text != nullptr ? text : L"");
}

CMObject *SetItemInteger(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMDialogWindow *window = DialogThis(ctx, self);
  if (window == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString id;
  // The value is cut to 32 bits on its way in, although GetInputInteger hands results back as a
  // wider integer.
  window->GetDialog().SetItemInteger(TextArgumentOrNull(args, 0, id), static_cast<int32_t>(args.GetInteger(1, 0)));
  return nullptr;
}

CMObject *SetItemString(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMDialogWindow *window = DialogThis(ctx, self);
  if (window == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString id;
  // The text falls back to empty, while the id below may be null. The local keeps the characters
  // alive during the call.
  SSystem::SString text = args.GetTextOrEmpty(1);
  window->GetDialog().SetItemText(TextArgumentOrNull(args, 0, id), WideOf(text));
  return nullptr;
}

CMObject *EnableItem(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMDialogWindow *window = DialogThis(ctx, self);
  if (window == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString id;
  // Without a second argument the item would be disabled, but the declared signature has no
  // default and asks for the flag.
  window->GetDialog().EnableItem(TextArgumentOrNull(args, 0, id), args.GetBoolean(1, false));
  return nullptr;
}

// The dialog state refuses to end a dialog with an engine exception; it never crosses the
// interpreter: the script sees an exception of its own, and the program goes on.
CMObject *EndDialog(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMDialogWindow *window = DialogThis(ctx, self);
  if (window == nullptr) return nullptr;
  try {
    window->GetDialog().EndDialog(static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0)));
  } catch (const SSystem::SException &refused) {
    // The text is kept in a local so that the pointer from WideOf stays valid while RaiseOnce
    // reads it.
    SSystem::SString message = refused.GetMessage();
    return RaiseOnce(ctx, WideOf(message));
  }
  return nullptr;
}

// Default handlers for a script class that does not declare its own: nothing happens at the start,
// and the two after it answer false. They ignore self, so they need no window.
CMObject *OnInitDialog(CMContext *, void *, CMObject *, CMObject **, uint32_t) { return nullptr; }
CMObject *OnCancel(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) { return ctx->NewBoolean(false); }
CMObject *OnItemCallback(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) { return ctx->NewBoolean(false); }

// Needs no Dialog object. The message falls back to an empty text, whereas a missing caption is
// passed on as null; the parent window argument is not read.
CMObject *MessageBox(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const CMNativeArguments args(arguments, count);
  SSystem::SString message = args.GetTextOrEmpty(0), caption;
  const wchar_t *title = TextArgumentOrNull(args, 1, caption);
  const int64_t style = args.GetInteger(2, 0);
  // The accepted range is that of the msgboxStyle constants, 0 to 5; a style of 6 answers -1 and
  // shows no box. The test is made in 64 bits, as 4294967296 would narrow to 0 and pass for
  // msgboxStyleOk.
  if (style < 0 || style > 5) return ctx->NewInteger(-1, 7);
  return ctx->NewInteger(SSystem::MessageBox(WideOf(message), title, static_cast<uint32_t>(style)), 7);
}

// A chooser this platform does not offer: the warning, the caller's String emptied, -1.
CMObject *Unavailable(CMContext *ctx, CMObject **arguments, uint32_t count, const char *warning) {
  // The text goes through "%s" because SDL_LogWarn takes a format string; a percent sign in a
  // warning would otherwise be read as a directive.
  SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", warning);
  CMObject *target = CMNativeArguments(arguments, count).GetObject(0);
  // The first argument is the choosers' output, so a caller that ignores the -1 finds an empty
  // path and not a stale one. Null and values other than a String are left alone.
  if (target != nullptr && target->IsString()) target->SetText(L"");
  return ctx->NewInteger(-1, 7);
}

// This and the next two differ only in their warning. Each has its output String as argument 0,
// which Unavailable relies on; captions, start directories and filters are not read.
CMObject *BrowseDirectory(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  return Unavailable(ctx, arguments, count, "SSystem::BrowseDirectoryDialog: not supported by the SDL backend yet");
}
CMObject *BrowseOpenFile(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  return Unavailable(ctx, arguments, count, "SSystem::BrowseOpenFileDialog: not supported by the SDL backend yet");
}
CMObject *BrowseSaveFile(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  return Unavailable(ctx, arguments, count, "SSystem::BrowseSaveFileDialog: not supported by the SDL backend yet");
}

// Copies the arguments into the record by position, so the name lists below must follow the order
// of the declared signature: id, four numbers, text, three numbers.
CMObject *ElementConstruct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  if (self == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // SetMember returns a reference that has to be given back. A pending exception is cleared each
  // time, so one member that cannot be set does not keep the following ones from being filled.
  auto set = [&](const wchar_t *name, CMObject *value) {
    ctx->ReleaseObject(self->SetMember(ctx, name, value));
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  };
  set(L"strID", NewStringResult(ctx, args.GetTextOrEmpty(0)));
  const wchar_t *const numbers[] = {L"type", L"nFlags", L"optFlags", L"nMinWidth"};
  // i runs from 0 to 3 and reads arguments 1 to 4, so nMinWidth comes from argument 4. Argument 5
  // is the text.
  for (uint32_t i = 0; i < 4; ++i) set(numbers[i], ctx->NewInteger(args.GetInteger(1 + i, 0), 7));
  set(L"strText", NewStringResult(ctx, args.GetTextOrEmpty(5)));
  const wchar_t *const rest[] = {L"nValue", L"minRange", L"maxRange"};
  // Continues after the text: arguments 6, 7 and 8 go to nValue, minRange and maxRange.
  for (uint32_t i = 0; i < 3; ++i) set(rest[i], ctx->NewInteger(args.GetInteger(6 + i, 0), 7));
  return nullptr;
}

// Has nothing to do, as the instance template already gives a new record its empty texts and
// zeros.
CMObject *ElementDefault(CMContext *, void *, CMObject *, CMObject **, uint32_t) { return nullptr; }

}  // namespace dialog_members

// Builds a model record with all nine members and makes it the template for new instances. The
// names tie three places together: ElementConstruct sets them and SetCustomItems reads them, so a
// rename has to be made in all three.
void CMDialogClass::ElementInfoClass::DeclareMembers(CMContext *ctx) {
  auto *record = new CMGenericObject(this);
  auto define = [&](const wchar_t *name, CMObject *value) {
    ctx->ReleaseObject(record->DefineMember(ctx, name, value));
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  };
  define(L"strID", ctx->NewString(L""));
  for (const wchar_t *name : {L"type", L"nFlags", L"optFlags", L"nMinWidth"}) define(name, ctx->NewInteger(0, 7));
  define(L"strText", ctx->NewString(L""));
  for (const wchar_t *name : {L"nValue", L"minRange", L"maxRange"}) define(name, ctx->NewInteger(0, 7));
  // The template is installed once the record is complete, so instances made from it have every
  // member.
  SetInstanceTemplate(ctx, record);
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &dialog_members::ElementDefault);
  // Only id and type are required. ElementInfo("ok", 3) makes an itemButton whose remaining
  // numbers are 0, and the null strText is stored as an empty text.
  declare.Constructor(L"String id, int type, int nFlags = 0, int optFlags = 0, int nMinWidth = 0, String strText = null, "
                      L"int nValue = 0, int minRange = 0, int maxRange = 0",
                      &dialog_members::ElementConstruct);
}

void CMDialogClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer declare(ctx, this);
  // The nested class comes first, ahead of the methods whose signatures name Dialog.ElementInfo.
  declare.NestedClass(new ElementInfoClass(ctx->GetCachedClass(kCachedClass), L"ElementInfo"));
  // Instances begin without a window; the constructor attaches one.
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  DeclareIntegerConstants(declare, dialog_members::kConstants);
  declare.Constructor(L"", &dialog_members::Construct);
  declare.Method(L"setCustomItems", nullptr, L"Dialog.ElementInfo[] elements", &dialog_members::SetCustomItems);
  declare.Method(L"setCaption", L"boolean", L"String strCaption", &dialog_members::SetCaption);
  declare.Method(L"doModal", L"int", L"long nFlags = 0, Window wndParent = null", &dialog_members::DoModal);
  declare.Method(L"getInputIntegerAs", L"int", L"String id", &dialog_members::GetInputInteger, kNativeConst);
  declare.Method(L"getInputStringAs", L"String", L"String id", &dialog_members::GetInputString, kNativeConst);
  declare.Method(L"setItemIntegerAs", nullptr, L"String id, int nValue", &dialog_members::SetItemInteger);
  declare.Method(L"setItemStringAs", nullptr, L"String id, String strText", &dialog_members::SetItemString);
  declare.Method(L"enableItemAs", nullptr, L"String id, boolean fEnable", &dialog_members::EnableItem);
  declare.Method(L"endDialog", nullptr, L"int nResultCode", &dialog_members::EndDialog);
  // These three are declared as ordinary methods with default natives, so a call finds something
  // to run even when the script's class adds nothing.
  declare.Method(L"onInitDialog", nullptr, L"", &dialog_members::OnInitDialog);
  declare.Method(L"onCancel", L"boolean", L"", &dialog_members::OnCancel);
  declare.Method(L"onItemCallback", L"boolean", L"Dialog.ElementInfo item, int code", &dialog_members::OnItemCallback);
  // From here on the members are functions that need no object. The default style names a constant
  // declared above, with the value 0 that MessageBox also falls back to.
  declare.Function(L"messageBox", L"int",
                   L"String msg, String caption = null, int styles = Dialog.msgboxStyleOk, Window wndParent = null",
                   &dialog_members::MessageBox);
  declare.Function(L"browseDirectory", L"int",
                   L"String strDirPath, String strCaption = null, String strInitDir = null, int nFlags = 0, "
                   L"Window wndParent = null",
                   &dialog_members::BrowseDirectory);
  declare.Function(L"browseOpenFile", L"int",
                   L"String strFilePath, String strCaption = null, String strInitDir = null, "
                   L"String[] strFileFilters = null, int nFlags = 0, Window wndParent = null",
                   &dialog_members::BrowseOpenFile);
  declare.Function(L"browseSaveFile", L"int",
                   L"String strFilePath, String strCaption = null, String strInitDir = null, "
                   L"String[] strFileFilters = null, int nFlags = 0, Window wndParent = null",
                   &dialog_members::BrowseSaveFile);
}

}  // namespace Calmeth
