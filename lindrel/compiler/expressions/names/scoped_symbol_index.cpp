#include "lindrel/compiler/expressions/names/scoped_symbol_index.h"

#include <algorithm>

namespace {

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The symbols' UTF-16 form of a name: code points from U+10000 to U+10FFFF as pairs, every
// other character as its low 16 bits.
void AppendUnits(std::u16string& units, const wchar_t* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<std::uint32_t>(text[i]);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
}

std::u16string_view LastPart(const char16_t* units, std::size_t length) {
  std::size_t start = length;
  while (start > 0 && units[start - 1] != u':') --start;
  return std::u16string_view(units + start, length - start);
}

}  // namespace

void ScopedQualifiers::Clear() {
  plain_.clear();
  paired_.clear();
}

void ScopedQualifiers::Add(const char16_t* units, std::uint32_t length, bool paired) {
  if (paired) paired = std::any_of(units, units + length, IsSurrogate);
  (paired ? paired_ : plain_).push_back(Qualifier{units, length});
}

void ScopedQualifiers::Seal() {
  std::sort(plain_.begin(), plain_.end(), [](const Qualifier& a, const Qualifier& b) {
    if (a.length != b.length) return a.length < b.length;
    return std::u16string_view(a.units, a.length) < std::u16string_view(b.units, b.length);
  });
}

bool ScopedQualifiers::Holds(const wchar_t* prefix, std::size_t length) const {
  const auto byLength = [](const Qualifier& q, std::size_t n) { return q.length < n; };
  const auto first = std::lower_bound(plain_.begin(), plain_.end(), length, byLength);
  const bool lengthHeld = first != plain_.end() && first->length == length;
  if (!lengthHeld && paired_.empty()) return false;
  units_.clear();
  AppendUnits(units_, prefix, length);
  const std::u16string_view text(units_);
  if (lengthHeld && text.size() == length) {
    const auto found = std::lower_bound(first, plain_.end(), text, [](const Qualifier& q, std::u16string_view t) {
      if (q.length != t.size()) return q.length < t.size();
      return std::u16string_view(q.units, q.length) < t;
    });
    if (found != plain_.end() && std::u16string_view(found->units, found->length) == text) return true;
  }
  for (const Qualifier& q : paired_) {
    if (std::u16string_view(q.units, q.length) == text) return true;
  }
  return false;
}

void ScopedSymbolIndex::Clear() {
  byLastPart_.clear();
  foundValid_ = false;
  table_ = nullptr;
  count_ = 0;
  changes_ = 0;
}

void ScopedSymbolIndex::Update(const BVSMovena2::ImportTable& symbols) {
  // Names are only ever appended, each change counted, until the table is emptied: a change
  // count that moved by more than the names added means it was.
  const std::uint32_t count = symbols.GetCount();
  if (table_ != &symbols || count < count_ || symbols.GetChangeCount() - changes_ != count - count_) {
    Clear();
    table_ = &symbols;
  }
  for (; count_ < count; ++count_) {
    const SSystem::SString* name = symbols.GetName(count_);
    if (name == nullptr) continue;
    const std::u16string_view last = LastPart(name->GetText(), name->GetLength());
    if (last.size() == name->GetLength()) continue;  // one part: no prefix finds it
    const bool paired = std::any_of(name->GetText(), name->GetText() + name->GetLength(), IsSurrogate);
    byLastPart_[std::u16string(last)].push_back(Entry{count_, paired});
  }
  changes_ = symbols.GetChangeCount();
}

const ScopedQualifiers* ScopedSymbolIndex::Find(const BVSMovena2::ImportTable& symbols, const wchar_t* name,
                                                std::size_t length) {
  key_.clear();
  AppendUnits(key_, name, length);
  if (foundValid_ && foundCount_ == count_ && foundKey_ == key_) return found_.IsEmpty() ? nullptr : &found_;
  found_.Clear();
  foundValid_ = true;
  foundCount_ = count_;
  foundKey_ = key_;
  const auto bucket = byLastPart_.find(std::u16string(LastPart(key_.data(), key_.size())));
  if (bucket != byLastPart_.end()) {
    for (const Entry& entry : bucket->second) {
      const SSystem::SString* symbol = symbols.GetName(entry.number);
      if (symbol == nullptr || symbol->GetLength() < key_.size() + 3) continue;
      const std::size_t qualifier = symbol->GetLength() - key_.size() - 2;
      const char16_t* text = symbol->GetText();
      if (text[qualifier] != u':' || text[qualifier + 1] != u':') continue;
      if (std::u16string_view(text + qualifier + 2, key_.size()) != key_) continue;
      found_.Add(text, static_cast<std::uint32_t>(qualifier), entry.paired);
    }
  }
  found_.Seal();
  return found_.IsEmpty() ? nullptr : &found_;
}
