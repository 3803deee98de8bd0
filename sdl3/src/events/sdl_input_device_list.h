// The attached keyboards or mice: instance ids with their names, in the order they came.
#pragma once

#include <SDL3/SDL_stdinc.h>

#include <string>
#include <utility>
#include <vector>

namespace sdl3 {

class InputDeviceList {
 public:
  // False when the id is already listed.
  bool Add(Uint32 id, const char *name);
  // False when the id is not listed.
  bool Remove(Uint32 id);
  bool Empty() const { return devices_.empty(); }
  // A zero-terminated array from SDL_malloc, or null (out of memory, error set, count 0).
  Uint32 *CopyIds(int *count) const;
  // The device's name, or null when the id is not listed.
  const char *Name(Uint32 id) const;

 private:
  std::vector<std::pair<Uint32, std::string>> devices_;
};

}  // namespace sdl3
