// The words of values that two script threads may share without a script lock (an integer's
// value, a reference's target, an array's count): read and written as relaxed atomics, so that
// a race in a script gives one value or the other, never a torn word or a data race of the
// engine's own. A relaxed load or store of an aligned word is a plain move on x86-64.
#pragma once

#include <atomic>

namespace Calmeth {

template <class Word>
inline Word LoadValueWord(const Word &word) {
  return std::atomic_ref<Word>(const_cast<Word &>(word)).load(std::memory_order_relaxed);
}

template <class Word>
inline void StoreValueWord(Word &word, Word value) {
  std::atomic_ref<Word>(word).store(value, std::memory_order_relaxed);
}

}  // namespace Calmeth
