/*
 * Keeps one entry per device id, found by linear search; names are handed out as pointers into the
 * list, good until it next changes.
 */
#include "sdl3/src/events/sdl_input_device_list.h"

#include <SDL3/SDL_error.h>

namespace sdl3 {

bool InputDeviceList::Add(Uint32 id, const char *name) {
  for (const auto &device : devices_) {
    if (device.first == id) return false;
  }
  // A null name is stored as an empty string, so Name returns null only for an unlisted id.
  devices_.emplace_back(id, name ? name : "");
  return true;
}

bool InputDeviceList::Remove(Uint32 id) {
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if (it->first == id) {
      devices_.erase(it);
      return true;
    }
  }
  return false;
}

Uint32 *InputDeviceList::CopyIds(int *count) const {
  auto *ids = static_cast<Uint32 *>(SDL_malloc((devices_.size() + 1) * sizeof(Uint32)));
  if (!ids) {
    if (count) *count = 0;
    SDL_OutOfMemory();
    return nullptr;
  }
  for (size_t i = 0; i < devices_.size(); ++i) ids[i] = devices_[i].first;
  // The extra slot holds the terminator, which count leaves out: ids 3 and 7 give {3, 7, 0} and 2.
  ids[devices_.size()] = 0;
  if (count) *count = static_cast<int>(devices_.size());
  return ids;
}

const char *InputDeviceList::Name(Uint32 id) const {
  for (const auto &device : devices_) {
    if (device.first == id) return device.second.c_str();
  }
  return nullptr;
}

}  // namespace sdl3
