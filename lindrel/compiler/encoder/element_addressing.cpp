// An element reached through a pointer held in a cached register (`a[i]` with `a` a pointer
// parameter) is addressed by the instructions the expression compiler writes for any pointer
// sum: both operands copied into temporaries, the index scaled, the two added, and the access
// made through the sum ("move t, i; move u, a; sll t, t, 3; add t, u; load t, [t]"). Where the
// sum is spent by the access, the access reads [a + i << 3] itself: the machine adds the same
// two values for the same address, and the base register only picks the segment first looked
// at (the address alone decides which one is read), so what is read or written, and every
// fault, is as before.
#include <cstring>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"

namespace {

namespace element {

constexpr std::uint8_t kMove = 0x90, kShiftLeft = 0x96, kAdd = 0xA0, kLoadThrough = 0x82, kStoreThrough = 0x86,
                       kLoadLocal = 0x88, kLoadLocalIndexed = 0x89, kMoveImmediate = 0x9B, kAddImmediate = 0x98;
constexpr std::uint32_t kFirstTemporary = 16, kLastIndexRegister = 127, kThisRegister = 10;
constexpr std::uint8_t kNoBaseMode = 15 << 3;  // [r15 + index]: the base that adds nothing

using Record = BVSExecutionImageCompiler::LastInstruction;

bool IsTemporary(std::uint32_t r) { return r >= kFirstTemporary && r <= kLastIndexRegister; }

// A register the mode byte can name as a base whose value no pointer sum changes: a cached
// frame slot's register or this.
bool IsBaseRegister(std::uint32_t r) {
  return r == kThisRegister || BVSExecutionImageCompiler::CacheEntryOf(r) >= 1;
}

// A load, copy, constant or added constant between a pointer sum and the access through it (the
// value's making, another operand's copy): it stays, written again before the access, where it reads neither temporary
// of the sum and writes neither the sum, the base nor the index.
struct Between {
  Record record;
  std::uint32_t length = 0;
  std::uint32_t writes = 0, reads[2] = {256, 256};
  std::uint8_t bytes[10] = {};
};

// Up to two such instructions from records[0] back, ending at `end`, before an add: their
// number (-1 when another instruction stands there), `end` moved to the first one's start.
std::int32_t CollectBetween(const Record* const* records, const std::uint8_t* code, std::uint32_t kept,
                            std::uint32_t& end, Between (&out)[2]) {
  std::int32_t count = 0;
  while (records[count]->opcode != kAdd) {
    if (count == 2) return -1;
    const Record& r = *records[count];
    Between& b = out[count];
    switch (r.opcode) {
      case kLoadThrough: b.length = 4; break;
      case kLoadLocal: b.length = 7; break;
      case kLoadLocalIndexed: b.length = 8; break;
      case kMove: b.length = 3; break;
      case kAddImmediate: b.length = 7; break;
      case kMoveImmediate: b.length = 10; break;
      default: return -1;
    }
    if (r.offset < 0 || static_cast<std::uint32_t>(r.offset) < kept ||
        static_cast<std::uint32_t>(r.offset) + b.length != end || code[r.offset] != r.opcode) {
      return -1;
    }
    const std::uint8_t* x = code + r.offset;
    switch (r.opcode) {
      case kLoadThrough: b.writes = x[3]; b.reads[0] = (x[1] >> 3) & 15; b.reads[1] = x[2] & 127; break;
      case kLoadLocal: b.writes = x[2]; break;
      case kLoadLocalIndexed: b.writes = x[3]; b.reads[0] = x[2]; break;
      case kMoveImmediate: b.writes = x[1]; break;
      default: b.writes = x[1]; b.reads[0] = x[2]; break;
    }
    std::memcpy(b.bytes, x, b.length);
    b.record = r;
    end = static_cast<std::uint32_t>(r.offset);
    ++count;
  }
  return count;
}

// Whether the instructions between may stay before the access through [base + index]: none
// writes the sum, the base or the index, none reads the sum's temporaries.
// A load through a sum of its own ("load t, [r15 + t]"), which may fold with that sum where it
// is written again.
bool IsSumLoad(const Between& b) {
  return b.record.opcode == kLoadThrough && b.length == 4 && (b.bytes[1] & 0xF8) == kNoBaseMode &&
         b.bytes[2] == b.bytes[3] && IsTemporary(b.bytes[3]);
}

bool BetweenStays(const Between (&between)[2], std::int32_t count, std::uint32_t sum, std::uint32_t base,
                  std::uint32_t index, std::uint32_t first, std::uint32_t second) {
  for (std::int32_t n = 0; n < count; ++n) {
    const Between& b = between[n];
    if (b.writes == sum || b.writes == base || b.writes == index) return false;
    for (const std::uint32_t read : b.reads) {
      if (read == first || read == second) return false;
    }
  }
  return true;
}

}  // namespace element

}  // namespace


bool BVSExecutionImageCompiler::MatchElementAddress(std::int32_t newest, std::uint32_t end, std::uint32_t sum,
                                                    ElementAddress& out) {
  const element::Record* records[kEarlierInstructions + 1] = {&last_};
  for (int k = 0; k < kEarlierInstructions; ++k) records[k + 1] = &before_[k];
  const std::uint8_t* code = CodeBytes().GetData();
  // Record k, `length` bytes long, ending at `next`: written through Begin, its bytes still
  // those it wrote, and no label handed out inside the run (keptPosition_).
  const auto at = [&](std::int32_t k, std::uint32_t length, std::uint32_t next) -> const std::uint8_t* {
    if (k > kEarlierInstructions) return nullptr;
    const element::Record& r = *records[k];
    if (r.opcode < 0 || r.offset < 0 || static_cast<std::uint32_t>(r.offset) < keptPosition_ ||
        static_cast<std::uint64_t>(r.offset) + length != next || code[r.offset] != r.opcode) {
      return nullptr;
    }
    return code + r.offset;
  };
  if (records[newest]->opcode != element::kAdd) return false;
  const std::uint8_t* add = at(newest, 3, end);
  if (add == nullptr || add[1] != sum) return false;
  const std::uint32_t x = add[1], y = add[2];
  if (!element::IsTemporary(x) || !element::IsTemporary(y) || x == y) return false;
  std::uint32_t next = end - 3;

  // Back from the add: what wrote x and y. A copy "move r, s", a scaled copy "sll r, s, k", or
  // a copy scaled after it ("move r, s; sll r, r, k"); s is neither temporary.
  std::uint32_t source[2] = {0, 0}, shift[2] = {0, 0};
  bool written[2] = {false, false}, scaled[2] = {false, false};
  std::int32_t pending = -1;  // the temporary an "sll r, r, k" scaled, still to meet its copy
  std::int32_t k = newest + 1;
  std::uint32_t loaded[2] = {256, 256};  // registers the kept loads write
  out.keptCount = 0;
  out.madeIndex = false;
  while (!written[0] || !written[1]) {
    if (k > kEarlierInstructions) return false;
    const element::Record& r = *records[k];
    if (r.opcode == element::kLoadLocal) {
      // "load c, [bp + d]" of a cached local between the copies: it stays, before the access.
      const std::uint8_t* load = at(k, 7, next);
      if (load == nullptr || out.keptCount == 2) return false;
      const std::uint32_t c = load[2];
      if (c == x || c == y || !element::IsBaseRegister(c)) return false;
      loaded[out.keptCount] = c;
      out.kept[1 - out.keptCount] = r;  // filled from the newest
      ++out.keptCount;
      next = static_cast<std::uint32_t>(r.offset);
      ++k;
      continue;
    }
    if (r.opcode != element::kMove && r.opcode != element::kShiftLeft) {
      // An index worked out in its temporary (`a[i - 1]`), the base copied: the access reads the
      // index where it was made, scaled by the mode when an "sll r, r, k" scaled it there.
      const int made = written[0] ? 1 : 0;
      if (written[0] == written[1] || (pending >= 0 && pending != made)) return false;
      written[made] = true;
      source[made] = made == 0 ? x : y;
      pending = -1;
      out.madeIndex = true;
      break;
    }
    const std::uint8_t* bytes = at(k, r.opcode == element::kMove ? 3 : 4, next);
    if (bytes == nullptr) return false;
    const std::uint32_t reg = bytes[1], from = bytes[2];
    // A copy made before a kept load of its source read the value the load replaced.
    if (from == loaded[0] || from == loaded[1]) return false;
    const int slot = reg == x ? 0 : reg == y ? 1 : -1;
    if (slot < 0 || written[slot]) return false;
    if (r.opcode == element::kShiftLeft) {
      if (bytes[3] > 3 || scaled[0] || scaled[1]) return false;
      scaled[slot] = true;
      shift[slot] = bytes[3];
      if (from == reg) {
        pending = slot;
      } else {
        if (from == x || from == y) return false;
        written[slot] = true;
        source[slot] = from;
      }
    } else {
      if (from == x || from == y || (scaled[slot] && pending != slot)) return false;
      if (pending == slot) pending = -1;
      written[slot] = true;
      source[slot] = from;
    }
    next = static_cast<std::uint32_t>(r.offset);
    ++k;
  }
  if (pending >= 0) return false;
  // The scaled one is the index; without a scale either may be, as long as the other is a base.
  int index = scaled[0] ? 0 : scaled[1] ? 1 : -1;
  if (index < 0) index = element::IsBaseRegister(source[0]) ? 1 : 0;
  const int base = 1 - index;
  if (!element::IsBaseRegister(source[base]) || source[index] > element::kLastIndexRegister) return false;
  if (out.keptCount == 1) out.kept[0] = out.kept[1];
  out.start = next;
  out.base = source[base];
  out.index = source[index];
  out.shift = shift[index];
  out.first = x;
  out.second = y;
  return true;
}

const char* BVSExecutionImageCompiler::FoldElementLoad(std::uint32_t width, std::uint32_t reg, std::uint32_t address,
                                                       bool& folded) {
  folded = false;
  // Only a load that writes the sum itself spends it: nothing reads the address afterwards.
  if (reg != address || !element::IsTemporary(address) || last_.offset < 0) return nullptr;
  const element::Record* records[kEarlierInstructions + 1] = {&last_};
  for (int k = 0; k < kEarlierInstructions; ++k) records[k + 1] = &before_[k];
  const std::uint8_t* code = CodeBytes().GetData();
  element::Between between[2];
  std::uint32_t next = GetCodeLength();
  const std::int32_t count = element::CollectBetween(records, code, keptPosition_, next, between);
  ElementAddress element;
  if (count < 0 || !MatchElementAddress(count, next, address, element)) return nullptr;
  if (!element::BetweenStays(between, count, address, element.base, element.index, element.first, element.second)) return nullptr;
  const std::uint8_t bytes[4] = {
      element::kLoadThrough, static_cast<std::uint8_t>((width & 7) | (element.base << 3) | ((element.shift >> 1) << 7)),
      static_cast<std::uint8_t>(element.index | ((element.shift & 1) << 7)), static_cast<std::uint8_t>(reg)};
  std::uint8_t keptBytes[2][8];
  for (std::int32_t n = 0; n < element.keptCount; ++n) std::memcpy(keptBytes[n], code + element.kept[n].offset, 7);
  CutTo(static_cast<std::int32_t>(element.start));
  folded = true;
  if (const char* m = EmitKeptLoads(element, keptBytes)) return m;
  // A load through a sum of its own among them (`a[i] <= a[j]`: the left element is read after
  // the right one's address was made) is written again as a load is, so that it folds with its
  // sum, which now ends right before it. This access reads no temporary, so nothing it reads is
  // among the instructions that fold leaves out; an index made in its temporary was made after
  // the inner sum, among the instructions written again.
  const bool nest = !element::IsTemporary(element.base) && (!element::IsTemporary(element.index) || element.madeIndex);
  for (std::int32_t n = count - 1; n >= 0; --n) {
    const element::Between& b = between[n];
    if (nest && element::IsSumLoad(b)) {
      bool inner = false;
      const char* m = FoldElementLoad(b.bytes[1] & 7, b.bytes[3], b.bytes[3], inner);
      if (inner) {
        if (m != nullptr) return m;
        continue;
      }
    }
    if (const char* m = EmitBetween(&b, 1)) return m;
  }
  Begin(element::kLoadThrough);
  return Append(bytes, 4);
}

void BVSExecutionImageCompiler::FoldElementStore() {
  // At a statement's end, with every temporary given back: "sum; [x; [y;]] store [r15 + t], v".
  if (last_.opcode != element::kStoreThrough || last_.offset < 0 || !EndsAtCode(4)) return;
  const std::uint8_t* code = CodeBytes().GetData();
  const std::uint8_t* store = code + last_.offset;
  if (store[0] != element::kStoreThrough || (store[1] & 0x78) != element::kNoBaseMode || (store[1] & 0x80) != 0) return;
  const std::uint32_t t = store[2], value = store[3], width = store[1] & 7;
  if (!element::IsTemporary(t) || value == t) return;
  const element::Record* records[kEarlierInstructions + 1] = {&last_};
  for (int k = 0; k < kEarlierInstructions; ++k) records[k + 1] = &before_[k];
  element::Between between[2];
  std::uint32_t next = static_cast<std::uint32_t>(last_.offset);
  const std::int32_t count = element::CollectBetween(records + 1, code, keptPosition_, next, between);
  ElementAddress element;
  if (count < 0 || !MatchElementAddress(count + 1, next, t, element)) return;
  if (!element::BetweenStays(between, count, t, element.base, element.index, element.first, element.second)) return;
  // A value held in a temporary of the sum is the sum's, unless an instruction between made it.
  if (value == element.first || value == element.second) {
    bool made = false;
    for (std::int32_t n = 0; n < count; ++n) made = made || between[n].writes == value;
    if (!made) return;
  }
  std::uint8_t keptBytes[2][8];
  for (std::int32_t n = 0; n < element.keptCount; ++n) std::memcpy(keptBytes[n], code + element.kept[n].offset, 7);
  CutTo(static_cast<std::int32_t>(element.start));
  if (EmitKeptLoads(element, keptBytes) != nullptr || EmitBetween(between, count) != nullptr) return;
  const std::uint8_t bytes[4] = {
      element::kStoreThrough, static_cast<std::uint8_t>(width | (element.base << 3) | ((element.shift >> 1) << 7)),
      static_cast<std::uint8_t>(element.index | ((element.shift & 1) << 7)), static_cast<std::uint8_t>(value)};
  Begin(element::kStoreThrough);
  if (Append(bytes, 4) == nullptr) last_.opcode = -1;  // nothing further folds into it
}

const char* BVSExecutionImageCompiler::EmitKeptLoads(const ElementAddress& element, const std::uint8_t (*bytes)[8]) {
  for (std::int32_t n = 0; n < element.keptCount; ++n) {
    Begin(element.kept[n].opcode);
    if (const char* m = Append(bytes[n], 7)) return m;
    last_.output = element.kept[n].output;
    last_.input = element.kept[n].input;
  }
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitBetween(const void* instructions, std::int32_t count) {
  const auto* between = static_cast<const element::Between*>(instructions);
  for (std::int32_t n = count - 1; n >= 0; --n) {
    const element::Between& b = between[n];
    Begin(b.record.opcode);
    if (const char* m = Append(b.bytes, b.length)) return m;
    last_.output = b.record.output;
    last_.input = b.record.input;
  }
  return nullptr;
}
