// The Phong variants a device has built for draws' feature sets, least recently used out. A
// variant a renderer holds (the one it draws with) or the device's current program is never
// evicted, so no renderer is left with a freed program; the cache then grows past its
// capacity by at most one entry a holder until they let go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace MovenaGL {

class MGLOpenGLDefaultShader;
class MGLOpenGLShaderProgram;

class MGLDrawVariantCache {
 public:
  static constexpr size_t kCapacity = 24;

  // The variant of these features, marked as used now; null when none was built.
  MGLOpenGLDefaultShader *Find(uint32_t features);
  bool HasFailed(uint32_t features) const;
  void MarkFailed(uint32_t features);
  // Adds a built variant; the entries evicted to stay within the capacity go to `evicted`
  // (the caller releases their programs).
  void Add(uint32_t features, MGLOpenGLDefaultShader *shader, const MGLOpenGLShaderProgram *current,
           std::vector<MGLOpenGLDefaultShader *> *evicted);
  bool Contains(const MGLOpenGLShaderProgram *program) const;
  // +1 when a renderer starts drawing with the variant, -1 when it stops.
  void Hold(const MGLOpenGLShaderProgram *program, int delta);
  // Empties the cache (and its failures) and hands every variant over.
  std::vector<MGLOpenGLDefaultShader *> TakeAll();
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    uint32_t features;
    MGLOpenGLDefaultShader *shader;
    uint32_t holders;
    uint64_t lastUse;
  };
  std::vector<Entry> entries_;
  std::vector<uint32_t> failed_;
  uint64_t clock_ = 0;
};

}  // namespace MovenaGL
