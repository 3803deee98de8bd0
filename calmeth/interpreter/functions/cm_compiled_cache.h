// A context's compiled method bodies: each compiled once for the instance layout it works
// on and kept, with the verdict for a body that does not compile, so that a method called a
// million times is read once. Keyed by the prototype's serial and the layout, which the
// entry holds: neither key can come back meaning something else. A body has a few places it
// may take, so that the bodies one loop calls seldom push each other out.
#pragma once

#include <cstdint>
#include <memory>

namespace Calmeth {

class CMCompiledFunction;
class CMContext;
class CMFunctionPrototype;
class CMInstanceLayout;

class CMCompiledCache {
 public:
  static constexpr uint32_t kEntryCount = 64;
  static constexpr uint32_t kWays = 4;

  CMCompiledCache() = default;
  ~CMCompiledCache();
  CMCompiledCache(const CMCompiledCache &) = delete;
  CMCompiledCache &operator=(const CMCompiledCache &) = delete;

  // The method's body compiled over instances of the layout, compiled on first sight; null
  // when it is not of the compiled kind. Without mayReplace (a lookup made while a compiled
  // body runs, which the entry it would take might hold) null when another body has its place.
  // A plain function's (layout null) is compiled for any call.
  CMCompiledFunction *Find(CMContext *ctx, CMFunctionPrototype *prototype, CMInstanceLayout *layout,
                           bool mayReplace = true);
  // Drops the entry of the body, so that the next Find compiles it anew.
  void Forget(CMFunctionPrototype *prototype, CMInstanceLayout *layout);
  // How many times in a row the loop body at the place (its group and its first node) was
  // refused by the compiled rounds. A place met again by other code (the code let go of and
  // its memory reused) only stays walked a little longer.
  uint32_t &RefusalsOf(const void *group, uint64_t start);
  // A hook for finding what keeps loops walked: told, for each loop the compiled rounds
  // refuse, the source place (a code node's position) of the innermost statement, condition
  // or step they could not read. Off (null) unless a tool sets it.
  using RefusalNote = void (*)(void *user, uint64_t loop, uint64_t at);
  void SetRefusalNote(RefusalNote note, void *user) {
    refusalNote_ = note;
    refusalUser_ = user;
  }
  void NoteRefusal(uint64_t loop, uint64_t at) const {
    if (refusalNote_ != nullptr) refusalNote_(refusalUser_, loop, at);
  }
  bool NotesRefusals() const { return refusalNote_ != nullptr; }

 private:
  struct Entry {
    uint64_t serial = 0;  // 0: empty
    CMInstanceLayout *layout = nullptr;
    std::unique_ptr<CMCompiledFunction> compiled;
  };
  void Clear(Entry &entry);
  // The first of the body's places.
  static uint32_t PlaceOf(uint64_t serial, CMInstanceLayout *layout);
  Entry *Match(uint64_t serial, CMInstanceLayout *layout);
  Entry entries_[kEntryCount];
  uint32_t turn_ = 0;  // which of its places a body takes when all are taken
  struct RefusedBody {
    const void *group = nullptr;
    uint64_t start = 0;
    uint32_t refusals = 0;
  };
  static constexpr uint32_t kRefusedBodies = 256;
  RefusedBody refused_[kRefusedBodies];
  RefusalNote refusalNote_ = nullptr;
  void *refusalUser_ = nullptr;
};

}  // namespace Calmeth
