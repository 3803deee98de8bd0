// Numbered names ("name", "name1", "name2", ...) handed out in order. Each base remembers where
// its numbering stopped, so a file of many equal names costs no rescan from 1 for each: names
// are only ever added during an import, so every number below the mark is still taken.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "system/string/s_string.h"

namespace MovenaGL {

class S3DGLTFNameCounter {
 public:
  // The base when it is free, else the first free numbered candidate, up to last (which is
  // answered when every candidate below it is taken).
  template <class Taken>
  SSystem::SString Next(const SSystem::SString &base, Taken taken, uint32_t last = UINT32_MAX) {
    SSystem::SString name(base);
    if (!taken(name)) return name;
    const std::wstring key(name.GetWideCharArray());
    uint32_t &mark = next_[key];
    if (mark == 0) mark = 1;
    for (;; ++mark) {
      name = base;
      name += SSystem::SString(static_cast<int64_t>(mark), 0, 10);
      if (mark >= last || !taken(name)) return name;
    }
  }

 private:
  std::unordered_map<std::wstring, uint32_t> next_;
};

}  // namespace MovenaGL
