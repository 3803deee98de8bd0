/*
 * Looks for save files in slots 1 to 99, offers them as buttons through the host's dialog hook and
 * stores the chosen slot in the dialog object. RunSaveLoadDialog drives the sequence: SaveSlotPath
 * names each file, SaveSlotLabel describes it, and BuildSaveLoadRequest turns the results into
 * buttons. The system lock is released while the hook runs and restored afterwards. The result
 * uses Windows button ids, 6 (Yes) for a choice and 2 (Cancel) otherwise.
 */
#include "bindings/lindrel/objects/dialogs/save_load_dialog.h"

#include <cstdio>
#include <string>
#include <vector>

#include "lindrel/runtime/context/context_text.h"
#include "bindings/lindrel/objects/dialogs/lspi_object.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/save_files.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "system/thread/system_locks.h"

namespace {

// A null record, a missing member and a member that is not an Integer all read as 0, so callers
// need no checks of their own.
int32_t DialogInteger(BVSStructure *record, const wchar_t *name) {
  BVSObject *member = record != nullptr ? FollowReferences(record->FindMember(name)) : nullptr;
  return member != nullptr && member->GetKind() == BVSKind::kInteger
             ? static_cast<int32_t>(static_cast<BVSInteger *>(member)->GetValue())
             : 0;
}

// "No.n", then the save time and the title when the title record gives them.
std::string SaveSlotLabel(BVSObject *title, int32_t slot) {
  // A full label looks like "No.3  2020/05/09 07:30  Title"; parts the record lacks are left out.
  std::string label = "No." + std::to_string(slot);
  auto *record = BSLCast<BVSStructure>(FollowReferences(title));
  if (record == nullptr) return label;
  auto *saved = BSLCast<BVSStructure>(FollowReferences(record->FindMember(L"timeHadSaved")));
  const int32_t year = DialogInteger(saved, L"nYear");
  // A missing time record also gives year 0, so no date of zeros is shown.
  if (year > 0) {
    char when[48];
    std::snprintf(when, sizeof when, "  %04d/%02d/%02d %02d:%02d", year, DialogInteger(saved, L"nMonth"),
                  DialogInteger(saved, L"nDay"), DialogInteger(saved, L"nHour"), DialogInteger(saved, L"nMinute"));
    label += when;
  }
  auto *text = BSLCast<BVSString>(FollowReferences(record->FindMember(L"strTitleText")));
  if (text != nullptr && text->GetText() != nullptr && text->GetText()[0] != 0) {
    label += "  " + BVSContextText::ToUtf8(text->GetText());
  }
  return label;
}

// Names that could leave the save folder: parent steps, absolute paths, drives and URL roots.
bool StaysInSaveFolder(const std::wstring &path) {
  if (path.empty() || path[0] == L'/' || path[0] == L'\\' || path.find(L':') != std::wstring::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find_first_of(L"/\\", start);
    // Compares whole path segments, so "a/../b" is refused while "a..b" passes.
    if (path.compare(start, end == std::wstring::npos ? std::wstring::npos : end - start, L"..") == 0) return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

}  // namespace

std::wstring SaveSlotPath(const std::wstring &base, int64_t digits, const std::wstring &extension, int32_t slot) {
  // The width is a minimum, clamped to 1 to 8. Slot 7 with 4 digits gives "0007", and slot 12 with
  // 1 digit still gives "12".
  const int width = static_cast<int>(digits < 1 ? 1 : digits > 8 ? 8 : digits);
  wchar_t number[16];
  std::swprintf(number, 16, L"%0*d", width, slot);
  const std::wstring path = base + number + extension;
  // The joined path is checked, since base and extension both come from members the script can
  // set. An empty result tells the caller to skip the file.
  return StaysInSaveFolder(path) ? path : std::wstring();
}

void BuildSaveLoadRequest(SaveLoadRequest &request, bool loading, const std::vector<SaveSlotEntry> &saved,
                          int32_t firstEmpty) {
  request.labels.clear();
  request.buttons.clear();
  struct Pending {
    uint32_t flags;
    int32_t id;
  };
  // Buttons hold pointers into the label strings, and adding a label can move those strings. Flags
  // and ids are therefore collected here until the label list is complete.
  std::vector<Pending> pending;
  // firstEmpty is -1 when all slots are taken, and then no new save is offered.
  if (!loading && firstEmpty >= 1) {
    request.labels.push_back("New save (No." + std::to_string(firstEmpty) + ")");
    pending.push_back({SSystem::kHostDialogDefaultButton, firstEmpty});
  }
  for (const SaveSlotEntry &entry : saved) {
    request.labels.push_back(entry.label);
    pending.push_back({0, entry.slot});
  }
  // When loading there is no "New save" entry, so the front entry is the first saved game.
  if (loading && !saved.empty()) pending.front().flags = SSystem::kHostDialogDefaultButton;
  request.labels.push_back("Cancel");
  pending.push_back({SSystem::kHostDialogCancelButton, kSaveSlotCancel});
  for (size_t i = 0; i < pending.size(); ++i) {
    // Label i and pending entry i were added together. The request's labels must stay unchanged
    // for as long as its buttons are in use.
    request.buttons.push_back({pending[i].flags, pending[i].id, request.labels[i].c_str()});
  }
  request.title = loading ? "Load" : "Save";
  request.message = !loading        ? "Select a slot for the save."
                    : saved.empty() ? "There is no saved game."
                                    : "Select the saved game to load.";
}

int32_t RunSaveLoadDialog(LspiObject &dialog, BVSContextServices *context, int32_t mode) {
  const EWideString base = dialog.StringMember(L"strSaveBase"), extension = dialog.StringMember(L"strSaveExt");
  const int64_t digits = dialog.IntegerMember(L"nSaveNumCol", 4);
  const bool loading = mode != 0;
  std::vector<SaveSlotEntry> saved;
  int32_t firstEmpty = -1;
  for (int32_t slot = 1; slot <= 99; ++slot) {
    const std::wstring path = SaveSlotPath(base.GetText() != nullptr ? base.GetText() : L"", digits,
                                           extension.GetText() != nullptr ? extension.GetText() : L"", slot);
    std::string label;
    if (!path.empty()) {
      BVSFile file;
      // Only a slot whose file opens gets a label; the others count as empty.
      if (file.OpenPath(path.c_str(), 18, context) == nullptr && file.GetCurrentStream() != nullptr) {
        BVSObject *title = nullptr;
        if (SaveFiles::ReadSavedTitle(&file, &title, context) == nullptr && title != nullptr) {
          label = SaveSlotLabel(title, slot);
        } else {
          // An unreadable title still marks the slot as used, so the file is listed and not
          // offered as a new save.
          label = "No." + std::to_string(slot);
        }
        // The title object belongs to this loop, and SaveSlotLabel has already copied what it
        // needs.
        delete title;
      }
      file.CloseAll();
    }
    if (!label.empty()) {
      saved.push_back({slot, label});
    } else if (firstEmpty < 0) {
      // Keeps the lowest empty slot: with files in 1, 2 and 4 it is 3.
      firstEmpty = slot;
    }
  }
  SaveLoadRequest request;
  BuildSaveLoadRequest(request, loading, saved, firstEmpty);
  // The hook may wait for the player, so the lock is given up fully to let other threads run. The
  // count lets the same depth be restored.
  const int32_t held = SSystem::SystemLock != nullptr ? SSystem::UnlockAllSystem() : 0;
  int32_t chosen = -1;
  if (const SSystem::HostDialogHook hook = SSystem::GetHostDialogHook()) {
    try {
      chosen = hook(request.title.c_str(), request.message.c_str(), request.buttons.data(),
                    static_cast<uint32_t>(request.buttons.size()));
    } catch (...) {
      // An exception counts as no choice. Catching it here ensures that the lock is restored
      // below.
      chosen = -1;
    }
  }
  if (held > 0) SSystem::SystemLock->LockRestore(held);
  // With no hook installed, chosen is still -1 and the result is the same as for Cancel.
  if (chosen >= 1 && chosen != kSaveSlotCancel) {
    dialog.SetMemberInteger(L"nSaveFileNum", chosen);
    return 6;
  }
  return 2;
}
