// The save/load dialog: it reads the title of each save slot 1 to 99 (base + number + extension,
// inside the save folder), offers the saved slots (and, when saving, the first free one) as
// buttons of a host dialog, and writes the chosen slot into "nSaveFileNum".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/platform/host_dialog.h"

class BVSContextServices;
class LspiObject;

struct SaveSlotEntry {
  int32_t slot;
  std::string label;  // UTF-8
};

// What the host is shown: title, message and the buttons (labels owned here).
struct SaveLoadRequest {
  std::string title;
  std::string message;
  std::vector<std::string> labels;
  std::vector<SSystem::HostDialogButton> buttons;  // point into labels
};
// Saving offers the first free slot first (the default), loading the first saved one; every
// saved slot follows in slot order, "Cancel" comes last.
void BuildSaveLoadRequest(SaveLoadRequest &request, bool loading, const std::vector<SaveSlotEntry> &saved,
                          int32_t firstEmpty);
constexpr int32_t kSaveSlotCancel = 1048576;

// The slot's file name; empty when the base or extension could leave the save folder.
std::wstring SaveSlotPath(const std::wstring &base, int64_t digits, const std::wstring &extension, int32_t slot);

// 6 when a slot was chosen (written to the dialog's "nSaveFileNum"), otherwise 2.
int32_t RunSaveLoadDialog(LspiObject &dialog, BVSContextServices *context, int32_t mode);
