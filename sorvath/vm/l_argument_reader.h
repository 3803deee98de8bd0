// How natives read their arguments: the stack slots from the argument base up to the stack top,
// one after the other. An argument that is absent or does not fit reads as the neutral value;
// references the reader takes stay alive until it is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

class LContext;

class LArgumentReader {
 public:
  explicit LArgumentReader(LContext &context, uint64_t start = 0)
      : m_context(context), m_nNext(start) {}
  // Most natives keep nothing: their reader's end is a test.
  ~LArgumentReader() {
    if (m_nInlineKept != 0 || !m_vecKeep.empty()) LetGoOfKept();
  }
  LArgumentReader(const LArgumentReader &) = delete;
  LArgumentReader &operator=(const LArgumentReader &) = delete;

  int64_t NextInteger();
  double NextDouble();
  bool NextBoolean();
  LString NextString();
  LObjPtr NextObject();
  // The next object without a count of the reader's: only for a native that runs no script
  // code and lets go of nothing before it is done with the object (the caller's slot holds it).
  LObject *NextBorrowedObject() { return ObjectAt(m_nNext++); }
  std::shared_ptr<Object> NextNativeObject();
  // The address of n bytes at the argument's pointer position, when its window holds them.
  void *NextPointer(uint64_t bytes);
  void SetNativeObject(uint64_t index, const std::shared_ptr<Object> &object);

  // Whether argument i of the call exists, and its word.
  bool HasArgument(uint64_t index) const;
  uint64_t WordAt(uint64_t index) const;

 private:
  LObject *ObjectAt(uint64_t index) const;
  // Keeps a counted reference until the reader ends.
  void Keep(LObjPtr object);
  // Releases what Keep kept, last taken first.
  void LetGoOfKept();

  // Most natives keep a few objects: those take no allocation; later ones go to the vector.
  // Both are released last taken first. The first ones are counted pointers of their own,
  // valid below m_nInlineKept, so that a reader that kept nothing has nothing to destroy.
  static constexpr size_t kInlineKeep = 4;

  LContext &m_context;
  uint64_t m_nNext;
  size_t m_nInlineKept = 0;
  LObject *m_apInlineKeep[kInlineKeep];
  std::vector<LObjPtr> m_vecKeep;
};

}  // namespace Sorvath
