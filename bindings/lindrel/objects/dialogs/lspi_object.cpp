/*
 * CreateSystemObject matches a class name against the built-in system classes and hands names it
 * does not know to the installed sprite factory. Each concrete class gives LspiObject a static
 * table of function names, and an index into that table is the function index that the resolve,
 * get and invoke methods pass between them. InvokeMemberFunction routes such an index to the
 * class's InvokeSystemMember, which pushes one integer result or returns an error text. Names and
 * indices outside the table fall through to BVSStructure, where the member variables live. The
 * sprite factory pointer is the only mutable state that the objects' code shares.
 */
#include "bindings/lindrel/objects/dialogs/lspi_object.h"

#include <atomic>
#include <new>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/dialogs/save_load_dialog.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/member_calls.h"
#include "system/platform/message_box.h"
#include "system/platform/port_log.h"

BSL_IMPLEMENT_RUNTIME_CLASS(LspiObject, "LspiObject", BVSStructure)

namespace {

// Null until InstallNamedSpriteFactory runs; until then an unknown class name yields null. It is
// atomic so that installing and creating may happen on different threads.
std::atomic<NamedSpriteFactory> g_namedSpriteFactory{nullptr};

// Folds only a to z, so other letters must match exactly. A null name matches nothing, not even
// another null. Names of different length fail where one ends, because its terminator is compared
// with a letter.
bool LspiNameFolded(const wchar_t *a, const wchar_t *b) {
  if (a == nullptr || b == nullptr) return false;
  for (;; ++a, ++b) {
    auto fold = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
    if (fold(*a) != fold(*b)) return false;
    if (*a == 0) return true;
  }
}

// Returns null on success and an error text on failure, like the member functions that end with
// it. Nothing is pushed when the integer cannot be created.
const char *PushLspiInteger(BVSContextServices *context, int64_t value) {
  BVSInteger *integer = BVSInteger::Create(context, value, BVSInteger::kFull);
  if (integer == nullptr) return BVSContext::ResultCode(1);
  context->PushObject(integer);
  return nullptr;
}

// The position in each of these tables is the function index, so reordering a table changes which
// function an index means. The count given to the LspiObject constructor must match the table's
// length, as FindSystemMember reads that many entries.
const wchar_t *const kLspiMenuMembers[] = {L"CreateMenu", L"DeleteMenu", L"RedrawMenu", L"SetItemText",
                                       L"SetItemStatus", L"SetWindowMenu"};
const wchar_t *const kLspiMessageBoxMembers[] = {L"DoModal"};
// LspiSaveLoadDialog tests for index 1 and 2 by number, and any other index runs the dialog, so
// DoModal has to stay first.
const wchar_t *const kLspiSaveLoadMembers[] = {L"DoModal", L"DoContinue", L"DoExit"};
const wchar_t *const kLspiDialogMembers[] = {L"DoModal"};
const wchar_t *const kLspiPlayerMembers[] = {L"PlayMovie"};

class LspiMenu : public LspiObject {
 public:
  LspiMenu() : LspiObject(L"Menu", kLspiMenuMembers, 6) {}
  LspiObject *NewInstance() const override { return new (std::nothrow) LspiMenu(); }
  // All the menu functions share this answer: the index and the arguments are ignored and 0 is
  // pushed.
  const char *InvokeSystemMember(BVSContextServices *context, int32_t, ObjectList &) override {
    return PushLspiInteger(context, 0);
  }
};

class LspiMessageBox : public LspiObject {
 public:
  LspiMessageBox() : LspiObject(L"WinMessageBox", kLspiMessageBoxMembers, 1) {
    AddIntegerMember(L"nMBType", 0);
    AddStringMember(L"strMessage", L"");
    AddStringMember(L"strCaption", L"");
  }
  LspiObject *NewInstance() const override { return new (std::nothrow) LspiMessageBox(); }
  const char *InvokeSystemMember(BVSContextServices *context, int32_t, ObjectList &) override {
    // Indexed by the Windows button group number, 0 (OK) to 5 (Retry and Cancel), so the order
    // matters.
    static const uint32_t kButtonSets[] = {SSystem::kMessageBoxOk,          SSystem::kMessageBoxOkCancel,
                                           SSystem::kMessageBoxAbortRetryIgnore, SSystem::kMessageBoxYesNoCancel,
                                           SSystem::kMessageBoxYesNo,       SSystem::kMessageBoxRetryCancel};
    // The low four bits of a Windows message box type hold the button group; icon and default
    // button bits are dropped. For example 0x24 gives 4, the Yes/No set. The mask also turns a
    // negative value into 0 to 15, so the check against 5 is enough to keep the table index in
    // range.
    const int64_t group = IntegerMember(L"nMBType", 0) & 15;
    if (group > 5) return "WinMessageBox button group is unsupported";
    const EWideString message = StringMember(L"strMessage"), caption = StringMember(L"strCaption");
    const int32_t answer = SSystem::MessageBox(message.GetText() != nullptr ? message.GetText() : L"",
                                               caption.GetText() != nullptr ? caption.GetText() : L"",
                                               kButtonSets[group]);
    // The script expects Windows button ids, so the host's answer is translated before it is
    // pushed.
    return PushLspiInteger(context, WindowsButtonIdOf(answer));
  }
};

class LspiSaveLoadDialog : public LspiObject {
 public:
  LspiSaveLoadDialog() : LspiObject(L"SaveLoadDialog", kLspiSaveLoadMembers, 3) {
    // These are the values in force until the game sets its own. With them, slot 1 has the file
    // name "save0001.bmp". RunSaveLoadDialog reads strSaveBase, nSaveNumCol and strSaveExt.
    AddIntegerMember(L"nVersion", 0);
    AddStringMember(L"strSaveBase", L"save");
    AddIntegerMember(L"nSaveNumCol", 4);
    AddStringMember(L"strSaveExt", L".bmp");
    AddStringMember(L"strTitle", L"");
    AddStringMember(L"strComment", L"");
    // Stays -1 until a slot is chosen; RunSaveLoadDialog leaves it alone on cancel.
    AddIntegerMember(L"nSaveFileNum", -1);
    if (auto *protectedSlots = new (std::nothrow) BVSArray()) AddMember(L"aProtected", protectedSlots);
  }
  LspiObject *NewInstance() const override { return new (std::nothrow) LspiSaveLoadDialog(); }
  const char *InvokeSystemMember(BVSContextServices *context, int32_t index, ObjectList &arguments) override {
    // DoContinue and DoExit answer with fixed values and show no dialog.
    if (index == 1) return PushLspiInteger(context, 2);
    if (index == 2) return PushLspiInteger(context, 0);
    // Mode 0 means save, and it is kept when no argument is found at index 1.
    int64_t mode = 0;
    if (BVSObject *argument = FollowReferences(arguments.GetAt(1))) {
      // An Integer is read directly; any other kind must convert through ToInteger, and a failed
      // conversion ends the call before a dialog appears.
      if (argument->GetKind() == BVSKind::kInteger) {
        mode = static_cast<BVSInteger *>(argument)->GetValue();
      } else if (argument->ToInteger(&mode) != nullptr) {
        return BVSMessage::kIntegerArgument;
      }
    }
    // Any mode but 0 loads, also one whose low 32 bits are 0.
    return PushLspiInteger(context, RunSaveLoadDialog(*this, context, mode != 0 ? 1 : 0));
  }
};

class LspiConfigDialog : public LspiObject {
 public:
  LspiConfigDialog() : LspiObject(L"CommonConfigDialog", kLspiDialogMembers, 1) {}
  LspiObject *NewInstance() const override { return new (std::nothrow) LspiConfigDialog(); }
  const char *InvokeSystemMember(BVSContextServices *context, int32_t, ObjectList &) override {
    kestrin::platform::sdl::LogMessage(
        3, "LegacyLindrel", "CommonConfigDialog: the Windows settings dialog is not available; settings stay the same");
    // 2 is the Windows id of Cancel, so the script sees a dialog that the player dismissed.
    return PushLspiInteger(context, 2);
  }
};

class LspiFontDialog : public LspiObject {
 public:
  LspiFontDialog() : LspiObject(L"FontDialog", kLspiDialogMembers, 1) {
    AddStringMember(L"FontFace", L"");
    AddIntegerMember(L"Height", 0);
    AddIntegerMember(L"Weight", 0);
    AddIntegerMember(L"Italic", 0);
  }
  LspiObject *NewInstance() const override { return new (std::nothrow) LspiFontDialog(); }
  const char *InvokeSystemMember(BVSContextServices *context, int32_t, ObjectList &) override {
    kestrin::platform::sdl::LogMessage(
        3, "LegacyLindrel", "FontDialog: the Windows font dialog is not available; the font stays the same");
    // Reported as cancelled, and the font members keep the values the script gave them.
    return PushLspiInteger(context, 2);
  }
};

class LspiMCIPlayer : public LspiObject {
 public:
  LspiMCIPlayer() : LspiObject(L"MCIPlayer", kLspiPlayerMembers, 1) {}
  LspiObject *NewInstance() const override { return new (std::nothrow) LspiMCIPlayer(); }
  const char *InvokeSystemMember(BVSContextServices *context, int32_t, ObjectList &) override {
    kestrin::platform::sdl::LogMessage(2, "LegacyLindrel", "MCIPlayer.PlayMovie: no MCI player; the movie is skipped");
    return PushLspiInteger(context, 0);
  }
};

}  // namespace

// The name and the table are kept as pointers, not copied, so both must outlive the object. The
// classes here pass literals and static arrays.
LspiObject::LspiObject(const wchar_t *className, const wchar_t *const *memberNames, int32_t memberCount)
    : BVSStructure(className), className_(className), memberNames_(memberNames), memberCount_(memberCount) {}

LspiObject::~LspiObject() = default;

int32_t LspiObject::FindSystemMember(const wchar_t *name) const {
  for (int32_t i = 0; i < memberCount_; ++i) {
    if (LspiNameFolded(memberNames_[i], name)) return i;
  }
  return -1;
}

void LspiObject::AddStringMember(const wchar_t *name, const wchar_t *text) {
  auto *string = new (std::nothrow) BVSString(text);
  // AddMember returns null on success, and the structure then owns the value. On failure it still
  // belongs to this function and is deleted here.
  if (string != nullptr && AddMember(name, string) != nullptr) delete string;
}

void LspiObject::AddIntegerMember(const wchar_t *name, int64_t value) {
  auto *integer = new (std::nothrow) BVSInteger(value);
  if (integer != nullptr && AddMember(name, integer) != nullptr) delete integer;
}

EWideString LspiObject::StringMember(const wchar_t *name) const {
  // References are followed first, so a member that refers to a String elsewhere reads the same as
  // one that holds it.
  BVSObject *member = FollowReferences(FindMember(name));
  auto *string = member != nullptr ? BSLCast<BVSString>(member) : nullptr;
  return string != nullptr && string->GetText() != nullptr ? EWideString(string->GetText()) : EWideString();
}

int64_t LspiObject::IntegerMember(const wchar_t *name, int64_t fallback) const {
  BVSObject *member = FollowReferences(FindMember(name));
  // No conversion is tried: a String such as "4" gives the fallback.
  if (member == nullptr || member->GetKind() != BVSKind::kInteger) return fallback;
  return static_cast<BVSInteger *>(member)->GetValue();
}

BVSObject *LspiObject::Duplicate() {
  // NewInstance supplies the right concrete class with its initial members; the loop then carries
  // over the current values, including members the script added.
  LspiObject *copy = NewInstance();
  if (copy == nullptr) return nullptr;
  const BVSStrTagArray &names = GetNameTable();
  for (uint32_t i = 0; i < Elements().count; ++i) {
    const wchar_t *name = names.GetAt(i);
    BVSObject *element = Elements().items[i];
    BVSObject *value = element != nullptr ? element->Duplicate() : nullptr;
    // A value that has no name or is refused by the copy is deleted here. When an element cannot
    // be duplicated it is skipped, and the copy keeps whatever NewInstance gave it under that
    // name.
    if (name == nullptr || value == nullptr || copy->AddMember(name, value) != nullptr) delete value;
  }
  return copy;
}

const char *LspiObject::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                              const wchar_t *name) {
  // Engine functions are looked up before the structure's own members, so a script member of the
  // same name does not hide them in a call.
  const int32_t index = FindSystemMember(name);
  if (index >= 0) {
    *functionIndex = index;
    return nullptr;
  }
  return BVSStructure::ResolveMemberFunction(context, functionIndex, name);
}

const char *LspiObject::GetMemberFunction(BVSContextServices *context, MemberFunctionHandle *handle,
                                          const wchar_t *name) {
  const int32_t index = FindSystemMember(name);
  if (index >= 0) {
    // Records this object together with the table index, the same index that InvokeMemberFunction
    // accepts.
    BVSMemberCalls::SetWholeObjectRecord(handle, 0, this, index);
    return nullptr;
  }
  return BVSStructure::GetMemberFunction(context, handle, name);
}

const char *LspiObject::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                             ObjectList &arguments) {
  // The range check mirrors the indices FindSystemMember hands out; any other index belongs to the
  // base class.
  if (functionIndex >= 0 && functionIndex < memberCount_) return InvokeSystemMember(context, functionIndex, arguments);
  return BVSStructure::InvokeMemberFunction(context, functionIndex, arguments);
}

int32_t WindowsButtonIdOf(int32_t answer) {
  // Maps host answers 0 to 6 to the Windows ids for OK, Cancel, Yes, No, Retry, Abort and Ignore.
  // Answer 2 becomes 6 (Yes); an answer outside the range becomes 0, which is no button's id.
  static const int32_t kWindowsIds[] = {1, 2, 6, 7, 4, 3, 5};
  return answer >= 0 && answer <= 6 ? kWindowsIds[answer] : 0;
}

void InstallNamedSpriteFactory(NamedSpriteFactory factory) { g_namedSpriteFactory.store(factory); }

BVSObject *CreateSystemObject(BVSContextServices *context, const wchar_t *className) {
  if (className == nullptr) return nullptr;
  // The built-in names are tried first, so the sprite factory is not asked for them. A failed
  // allocation returns null and does not reach the factory either.
  if (LspiNameFolded(className, L"Menu")) return new (std::nothrow) LspiMenu();
  if (LspiNameFolded(className, L"WinMessageBox")) return new (std::nothrow) LspiMessageBox();
  if (LspiNameFolded(className, L"SaveLoadDialog")) return new (std::nothrow) LspiSaveLoadDialog();
  if (LspiNameFolded(className, L"CommonConfigDialog")) return new (std::nothrow) LspiConfigDialog();
  if (LspiNameFolded(className, L"FontDialog")) return new (std::nothrow) LspiFontDialog();
  if (LspiNameFolded(className, L"MCIPlayer")) return new (std::nothrow) LspiMCIPlayer();
  // Loaded once, so the pointer tested is the pointer called even if another thread installs a
  // factory in between.
  const NamedSpriteFactory sprites = g_namedSpriteFactory.load();
  return sprites != nullptr ? sprites(context, className) : nullptr;
}
