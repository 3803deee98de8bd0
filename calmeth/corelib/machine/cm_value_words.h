// The script values a context has handed to compiled register-machine code as raw words. A
// word is trusted only while it stands in this table: compiled images are game data and may
// hold any number, so every value word a native reads is looked up here first.
#pragma once

#include <cstdint>
#include <unordered_set>

namespace Calmeth {

class CMContext;
class CMFunctionPrototype;
class CMObject;

class CMValueWords {
 public:
  CMValueWords() = default;
  ~CMValueWords();
  CMValueWords(const CMValueWords &) = delete;
  CMValueWords &operator=(const CMValueWords &) = delete;

  // The value's word (0 for null); the table keeps one reference of its own, so the address
  // cannot come back as another value while the word is live.
  uint64_t HandOut(CMContext *ctx, CMObject *value);
  // The value a word stands for; null for 0 and for every word never handed out.
  CMObject *Resolve(uint64_t word) const;
  bool Contains(const CMObject *value) const { return values_.count(const_cast<CMObject *>(value)) != 0; }
  // Function prototypes compiled code may call by address.
  void AllowPrototype(const CMFunctionPrototype *prototype);
  const CMFunctionPrototype *ResolvePrototype(uint64_t word) const;
  // Source groups of the code the context runs: the places compiled code may name.
  void AllowGroup(const void *group);
  bool IsKnownGroup(uint64_t word) const;
  size_t GetCount() const { return values_.size(); }
  // Drops the values nothing but this table holds any more.
  void Prune(CMContext *ctx);

 private:
  std::unordered_set<CMObject *> values_;
  std::unordered_set<const CMFunctionPrototype *> prototypes_;
  std::unordered_set<const void *> groups_;
  size_t pruneAt_ = 1024;
};

}  // namespace Calmeth
