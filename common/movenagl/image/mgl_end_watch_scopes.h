// The scopes an end watch is told in: one its holder sets (kept alive by the watch) and those
// added by further holders (not kept: a renderer gone needs no wait). Set, Add and CopyFrom take
// the reference lock; Collect is read under it.
#pragma once

#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image_end_scope.h"

namespace MovenaGL {

class MGLEndWatchScopes {
 public:
  // Replaces every scope given before (none: the end is heard at once).
  void Set(std::shared_ptr<MGLImageEndScope> scope);
  // One more scope, as long as its owner lives; one held already is not added twice.
  void Add(const std::shared_ptr<MGLImageEndScope> &scope);
  void CopyFrom(const MGLEndWatchScopes &other);
  // The live scopes; the caller holds the reference lock.
  void Collect(std::vector<std::shared_ptr<MGLImageEndScope>> &out) const;

 private:
  std::shared_ptr<MGLImageEndScope> set_;
  std::vector<std::weak_ptr<MGLImageEndScope>> added_;
};

}  // namespace MovenaGL
