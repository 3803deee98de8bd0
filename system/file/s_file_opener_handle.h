// An opener as the environment hands it out. A mounted opener comes with a share of its list
// entry, so an unmount on another thread frees it only once every holder has let go; openers
// that outlive any use (the process's, the environment's own default) come without an owner.
#pragma once

#include <memory>

namespace SSystem {

class SFileOpener;

using SFileOpenerHandle = std::shared_ptr<SFileOpener>;

// A handle that points at the opener and keeps nothing alive.
inline SFileOpenerHandle UnownedOpener(SFileOpener *opener) {
  return SFileOpenerHandle(SFileOpenerHandle(), opener);
}

}  // namespace SSystem
