// Frame slots kept in the cache registers (CacheRegister): loads and stores of a slot become
// register moves, and a changed value goes back to its slot only at a write-back point.
#include <algorithm>
#include <cstring>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/encoder/encoder_messages.h"
#include "vm/core/encoder_support.h"

using namespace EncoderMessage;

namespace {

constexpr std::int32_t kEntries = BVSExecutionImageCompiler::kCacheEntries;

}  // namespace

void BVSExecutionImageCompiler::ClearRegisterCache() {
  cache_ = RegisterCache{};
  loopHeads_.clear();
  frameAggregates_.clear();
  frameSlotAddressTaken_ = false;
  frameMayBeReached_ = true;
  handlerInFunction_ = false;
  savedBlock_ = 0;
  hoisted_ = {};
  clobbers_ = 0;
  stores_ = 0;
}

std::int32_t BVSExecutionImageCompiler::FindCachedRegister(std::int32_t displacement, std::uint32_t width) const {
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& e = cache_[i];
    if (e.mapped != 0 && e.displacement == displacement && e.width == width) return i;
  }
  return -1;
}

void BVSExecutionImageCompiler::TouchRegister(std::int32_t i) {
  for (std::int32_t j = 0; j < kEntries; ++j) {
    if (j != i && cache_[j].mapped != 0) ++cache_[j].age;
  }
  if (i >= 0 && i < kEntries) cache_[i].age = 0;
}

const char* BVSExecutionImageCompiler::WriteFrameAccess(bool store, bool hasIndex, std::uint32_t width,
                                                        std::uint32_t reg, std::int32_t displacement,
                                                        std::uint32_t index, std::uint32_t shift) {
  if (shift > 7) return kBadScale;
  if (hasIndex && index > 127) return kBadIndex;
  // "move t, c; load t, [bp + t << s + d]": the load overwrites the copy, so it indexes by c.
  if (!store && hasIndex && index == reg && last_.opcode == 0x90 && last_.output == index && last_.input <= 127 &&
      last_.offset >= 0 && static_cast<std::uint32_t>(last_.offset) >= keptPosition_ && EndsAtCode(3)) {
    index = last_.input;
    CutTo(last_.offset);
  } else if (!store && hasIndex && index == reg) {
    IndexBySourceAcross(index);
  }
  if (store) ++stores_;
  const std::uint8_t opcode = static_cast<std::uint8_t>((store ? 0x8A : 0x88) + (hasIndex ? 1 : 0));
  BVSMovena2::EncodedInstruction instruction;
  BVSMovena2::Emitter emit(instruction);
  emit.Byte(opcode).Byte((width & 7) | (shift << 5));
  if (hasIndex) emit.Byte(index);
  emit.Byte(reg).U32(static_cast<std::uint32_t>(displacement));
  Begin(opcode);
  return Append(instruction);
}

void BVSExecutionImageCompiler::IndexBySourceAcross(std::uint32_t& index) {
  // "move t, c; x; load t, [bp + t << s + d]" with x "add u, v, imm", "move u, imm" or "move u, v"
  // (u neither t nor c, v not t): x moves up over the copy, which goes, and the load indexes by c
  // ("a[j] > a[j + 1]" makes both indexes before either load).
  constexpr std::uint8_t kMove = 0x90, kAddImmediate = 0x98, kMoveImmediate = 0x9B;
  const LastInstruction copy = before_[0], between = last_;
  if (copy.opcode != kMove || copy.output != index || copy.input > 127 || copy.input == index || copy.offset < 0 ||
      static_cast<std::uint32_t>(copy.offset) < keptPosition_ || copy.offset + 3 != between.offset) {
    return;
  }
  const std::uint32_t length = between.opcode == kAddImmediate ? 7 : between.opcode == kMoveImmediate ? 10
                               : between.opcode == kMove ? 3 : 0;
  if (length == 0 || !EndsAtCode(length)) return;
  const std::uint8_t* code = CodeBytes().GetData();
  const std::uint32_t c = copy.input;
  if (code[copy.offset] != kMove || code[copy.offset + 1] != index || code[copy.offset + 2] != c ||
      code[between.offset] != between.opcode) {
    return;
  }
  const std::uint32_t written = code[between.offset + 1];
  const bool reads = between.opcode != kMoveImmediate;
  if (written == index || written == c || (reads && code[between.offset + 2] == index)) return;
  std::uint8_t bytes[10];
  std::memcpy(bytes, code + between.offset, length);
  CutTo(copy.offset);
  Begin(between.opcode);
  if (Append(bytes, length) != nullptr) return;  // the buffer is full: the load reports it too
  last_.output = between.output;
  last_.input = between.input;
  index = c;
}

const char* BVSExecutionImageCompiler::FlushRegister(std::int32_t i) {
  if (i < 0 || i >= kEntries) return nullptr;
  const RegisterCacheEntry& e = cache_[i];
  if (e.mapped == 0) return nullptr;
  if (e.dirty == 0) {
    NoteLoopMemoryUse(i);  // the slot is taken to be up to date here
    return nullptr;
  }
  return WriteBackEntry(i);
}

const char* BVSExecutionImageCompiler::WriteBackEntry(std::int32_t i) {
  RegisterCacheEntry& e = cache_[i];
  const char* failure = nullptr;
  if (e.reloadPending == 0) {
    failure = WriteFrameAccess(true, false, e.width, CacheRegister(i), e.displacement, 0, 0);
  }
  e.dirty = 0;
  last_.opcode = -1;
  return failure;
}

const char* BVSExecutionImageCompiler::WriteBackRegisters() {
  for (std::int32_t i = 0; i < kEntries; ++i) {
    if (const char* m = FlushRegister(i)) return m;
  }
  return nullptr;
}

const char* BVSExecutionImageCompiler::WriteBackChangedRegisters() {
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& e = cache_[i];
    if (e.mapped == 0 || e.dirty == 0) continue;
    if (const char* m = WriteBackEntry(i)) return m;
  }
  return nullptr;
}

const char* BVSExecutionImageCompiler::FlushRegisterCache() {
  const char* failure = WriteBackRegisters();
  SettleRegisterCache();
  last_.opcode = -1;
  return failure;
}

void BVSExecutionImageCompiler::SettleRegisterRange(std::int32_t low, std::int32_t high) {
  for (RegisterCacheEntry& e : cache_) {
    if (e.mapped == 0 || e.displacement < low || e.displacement >= high) continue;
    NoteLoopMemoryUse(static_cast<std::int32_t>(&e - cache_.data()));
    if (e.referenceCount != 0) {
      e.reloadPending = 1;
    } else {
      e.mapped = 0;
      e.reloadPending = 0;
      e.dirty = 0;
    }
  }
}

void BVSExecutionImageCompiler::SettleRegisterCache() { SettleRegisterRange(INT32_MIN, INT32_MAX); }

const char* BVSExecutionImageCompiler::ReloadRegisters() {
  for (std::int32_t i = 0; i < kEntries; ++i) {
    RegisterCacheEntry& e = cache_[i];
    if (e.mapped == 0 || e.reloadPending == 0) continue;
    NoteRegisterTouched(i);
    if (const char* m = WriteFrameAccess(false, false, e.width, CacheRegister(i), e.displacement, 0, 0)) {
      return m;
    }
    e.reloadPending = 0;
  }
  return nullptr;
}

const char* BVSExecutionImageCompiler::InvalidateRegisterRange(std::int32_t low, std::int32_t high) {
  for (std::int32_t i = 0; i < kEntries; ++i) {
    RegisterCacheEntry& e = cache_[i];
    if (e.mapped == 0 || e.displacement < low || e.displacement >= high) continue;
    if (const char* m = FlushRegister(i)) return m;
    e.mapped = 0;
    e.reloadPending = 0;
  }
  return nullptr;
}

void BVSExecutionImageCompiler::RestoreRegisterCache(const RegisterCache& snapshot, bool joining) {
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& e = cache_[i];
    if (e.mapped != 0 && (snapshot[i].mapped == 0 || snapshot[i].displacement != e.displacement ||
                          snapshot[i].width != e.width)) {
      NoteLoopMemoryUse(i);
    }
    const bool dirty = snapshot[i].mapped != 0 && (snapshot[i].dirty != 0 || (joining && cache_[i].dirty != 0));
    // Either way may be the one that left the register as bound, not newer than its slot.
    const bool taken = dirty && (snapshot[i].dirty == 0 || (joining && cache_[i].dirty == 0));
    cache_[i] = snapshot[i];
    cache_[i].dirty = dirty ? 1 : 0;
    // Marked newer than its slot for the other way's sake, the register is written back on this
    // way too: it must hold its slot here, so a loop's way back binds it again (a head's binding
    // of a register the loop never read holds on the first pass only).
    if (taken) NoteLoopReliance(i);
  }
}

bool BVSExecutionImageCompiler::MatchRegisterCache(const RegisterCache& snapshot) {
  bool same = true;
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& s = snapshot[i];
    if (s.mapped != 0) {
      const RegisterCacheEntry& e = cache_[i];
      if (e.mapped == 0 || e.displacement != s.displacement || e.width != s.width) same = false;
    } else {
      FlushRegister(i);
    }
  }
  return same;
}

std::int32_t BVSExecutionImageCompiler::ReliedDepth(std::int32_t i) const {
  const RegisterCacheEntry& e = cache_[i];
  for (std::size_t k = loopHeads_.size(); k-- > 0;) {
    const LoopHead& head = loopHeads_[k];
    const RegisterCacheEntry& b = head.binding[i];
    if ((head.relied & (1u << i)) != 0 && b.mapped != 0 && b.displacement == e.displacement && b.width == e.width) {
      return static_cast<std::int32_t>(k);
    }
  }
  return -1;
}

std::int32_t BVSExecutionImageCompiler::EntryToEvict() const {
  // A value only outer loops read on every pass is not read again before the inner loop ends:
  // such an entry goes first (the one whose nearest reader is outermost), else the oldest.
  const std::int32_t innermost = static_cast<std::int32_t>(loopHeads_.size()) - 1;
  std::int32_t outer = -1, outerDepth = 0, oldest = -1;
  for (std::int32_t j = 1; j < kEntries; ++j) {
    if (cache_[j].referenceCount != 0) continue;
    if (oldest < 0 || cache_[j].age > cache_[oldest].age) oldest = j;
    const std::int32_t depth = innermost > 0 ? ReliedDepth(j) : -1;
    if (depth < 0 || depth == innermost) continue;
    if (outer < 0 || depth < outerDepth || (depth == outerDepth && cache_[j].age > cache_[outer].age)) {
      outer = j;
      outerDepth = depth;
    }
  }
  return outer >= 0 ? outer : oldest;
}

std::int32_t BVSExecutionImageCompiler::FreeEntryFor(std::int32_t displacement, std::uint32_t width) const {
  // Inside a loop (after a call let the cache go): the entry the innermost head binds the slot
  // to, so that the way back finds it there; else one the head binds nothing to, so that the
  // slots it binds can have theirs.
  // Of those, one that no call of a function recorded so far changes, where there is one.
  const RegisterCache* head = loopHeads_.empty() ? nullptr : &loopHeads_.back().binding;
  std::int32_t unbound = -1, any = -1, kept = -1, keptUnbound = -1;
  for (std::int32_t i = 1; i < kEntries; ++i) {
    if (cache_[i].mapped != 0) continue;
    const bool survives = (recordedEffects_ & (1u << i)) == 0;
    if (head == nullptr) {
      if (recordedEffects_ == 0 || survives) return i;
      if (any < 0) any = i;
      continue;
    }
    const RegisterCacheEntry& b = (*head)[i];
    if (b.mapped != 0 && b.displacement == displacement && b.width == width) return i;
    if (b.mapped == 0 && unbound < 0) unbound = i;
    if (b.mapped == 0 && survives && keptUnbound < 0) keptUnbound = i;
    if (survives && kept < 0) kept = i;
    if (any < 0) any = i;
  }
  if (keptUnbound >= 0) return keptUnbound;
  if (unbound >= 0) return unbound;
  return kept >= 0 ? kept : any;
}

const char* BVSExecutionImageCompiler::AccessFrameSlot(bool store, bool hasIndex, std::uint32_t width,
                                                       std::int32_t& reg, std::int32_t displacement,
                                                       std::int32_t index, std::int32_t shift, bool uncached) {
  if (static_cast<std::uint32_t>(reg) > (store ? 255u : 127u)) return kBadRegister;
  const auto direct = [&] {
    return WriteFrameAccess(store, hasIndex, width, static_cast<std::uint32_t>(reg), displacement,
                            static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(shift));
  };
  if (hasIndex || uncached) return direct();
  const std::uint32_t r = static_cast<std::uint32_t>(reg);
  const std::int32_t hit = FindCachedRegister(displacement, width);
  if (hit >= 0) {
    RegisterCacheEntry& e = cache_[hit];
    if (store) {
      NoteRegisterTouched(hit);
      if (CacheRegister(hit) != r) {
        if (const char* m = EmitMove(CacheRegister(hit), r)) return m;
      }
      e.reloadPending = 0;
      e.dirty = 1;
      e.referenceCount = 0;
    } else {
      if (e.reloadPending != 0) {
        NoteRegisterTouched(hit);
        if (const char* m = WriteFrameAccess(false, false, width, CacheRegister(hit), displacement, 0, 0)) {
          return m;
        }
        e.reloadPending = 0;
        e.dirty = 0;
        e.referenceCount = 0;
      }
      NoteLoopReliance(hit);
      if (CacheRegister(hit) != r) {
        if (const char* m = EmitMove(r, CacheRegister(hit))) return m;
      }
    }
    TouchRegister(hit);
    return nullptr;
  }
  // A miss takes entry 1 or a later one (0 stays free): a free one, else an unreferenced one.
  std::int32_t victim = FreeEntryFor(displacement, width);
  if (victim < 0) victim = EntryToEvict();
  if (victim < 0) return direct();  // every register is held by an operand
  if (const char* m = FlushRegister(victim)) return m;
  RegisterCacheEntry& e = cache_[victim];
  e.mapped = 1;
  e.reloadPending = 0;
  e.dirty = 0;
  e.age = 0;
  e.displacement = displacement;
  e.width = width;
  TouchRegister(victim);
  if (store) {
    NoteRegisterTouched(victim);
    if (const char* m = EmitMove(CacheRegister(victim), r)) return m;
    e.dirty = 1;
    return nullptr;
  }
  if (PreloadAtHead(victim)) {
    NoteRegisterTouched(victim);
    loopHeads_.back().held |= 1u << victim;
    reg = static_cast<std::int32_t>(CacheRegister(victim));
    return nullptr;
  }
  NoteRegisterTouched(victim);
  if (const char* m = WriteFrameAccess(false, false, width, CacheRegister(victim), displacement, 0, 0)) {
    return m;
  }
  reg = static_cast<std::int32_t>(CacheRegister(victim));
  return nullptr;
}

const char* BVSExecutionImageCompiler::LoadCopyDirectly(std::uint32_t t) {
  constexpr std::uint8_t kLoadLocal = 0x88, kMove = 0x90;
  constexpr std::int32_t kLoadLength = 7, kMoveLength = 3;
  const std::uint8_t* code = CodeBytes().GetData();
  // The copy ends the code, or comes just before a two-register operation on t (not reading c).
  const bool operated = last_.offset >= 0 && EndsAtCode(kMoveLength) && code[last_.offset] == last_.opcode &&
                        code[last_.offset + 1] == t &&
                        ((last_.opcode >= 0xA0 && last_.opcode <= 0xAA) || (last_.opcode >= 0xB0 && last_.opcode <= 0xB3));
  const LastInstruction& copy = operated ? before_[0] : last_;
  const LastInstruction& load = operated ? before_[1] : before_[0];
  const std::int32_t copyEnd = operated ? last_.offset : static_cast<std::int32_t>(GetCodeLength());
  if (copy.opcode != kMove || copy.output != t || copy.offset + kMoveLength != copyEnd || load.opcode != kLoadLocal ||
      load.offset < 0 || load.offset + kLoadLength != copy.offset ||
      static_cast<std::uint32_t>(load.offset) < keptPosition_) {
    return nullptr;
  }
  const std::uint32_t c = code[load.offset + 2];
  const std::uint32_t width = code[load.offset + 1];
  std::int32_t displacement;
  std::memcpy(&displacement, code + load.offset + 3, 4);
  if (code[load.offset] != kLoadLocal || code[copy.offset] != kMove || code[copy.offset + 1] != t ||
      code[copy.offset + 2] != c || copy.input != c || CacheEntryOf(c) <= 0 ||
      width > 7 || t == c || (operated && code[last_.offset + 2] == c)) {
    return nullptr;
  }
  const std::int32_t entry = CacheEntryOf(c);
  RegisterCacheEntry& e = cache_[entry];
  if (e.mapped == 0 || e.dirty != 0 || e.reloadPending != 0 || e.referenceCount != 0 ||
      e.displacement != displacement || e.width != width) {
    return nullptr;
  }
  const std::uint8_t opcode = code[operated ? last_.offset : 0];
  const std::uint32_t other = code[operated ? last_.offset + 2 : 0];
  // The slot is as the load read it: c goes back to free, as a call would leave it.
  NoteLoopMemoryUse(entry);
  e = RegisterCacheEntry{};
  CutTo(load.offset);
  const char* failure = WriteFrameAccess(false, false, width, t, displacement, 0, 0);
  if (failure == nullptr && operated) failure = EmitRegisterPair(opcode, t, other);
  return failure;
}

bool BVSExecutionImageCompiler::MovedNonNanConstant(std::uint32_t reg) {
  constexpr std::uint8_t kMoveImmediate = 0x9B;
  constexpr std::uint32_t kLength = 10;
  if (last_.opcode != kMoveImmediate || !EndsAtCode(kLength)) return false;
  const std::uint8_t* code = CodeBytes().GetData() + last_.offset;
  if (code[0] != kMoveImmediate || code[1] != reg) return false;
  std::uint64_t bits;
  std::memcpy(&bits, code + 2, sizeof bits);
  constexpr std::uint64_t kExponent = 0x7FF0000000000000, kMantissa = 0x000FFFFFFFFFFFFF;
  return (bits & kExponent) != kExponent || (bits & kMantissa) == 0;
}

// ---- what an element access may overlap

namespace {

// A cached slot is at most 8 bytes wide.
constexpr std::int32_t kWidestSlot = 8;

bool Overlaps(std::int32_t displacement, std::int32_t low, std::int32_t high) {
  return std::int64_t{displacement} < high && std::int64_t{displacement} + kWidestSlot > low;
}

// Whether a mapped entry of `entries` caches bytes of the slot at `displacement`.
template <typename Entries>
bool SlotCachedIn(const Entries& entries, std::int32_t displacement) {
  for (const auto& e : entries) {
    if (e.mapped != 0 && std::int64_t{e.displacement} < std::int64_t{displacement} + kWidestSlot &&
        std::int64_t{displacement} < std::int64_t{e.displacement} + kWidestSlot) {
      return true;
    }
  }
  return false;
}

}  // namespace

void BVSExecutionImageCompiler::NoteFrameAggregate(std::int32_t low, std::int32_t high) {
  if (high > low) frameAggregates_.emplace_back(low, high);
}

bool BVSExecutionImageCompiler::FindIndexedAccessRange(std::int32_t displacement, std::int32_t& low,
                                                       std::int32_t& high) const {
  if (frameSlotAddressTaken_) return false;
  bool found = false;
  // Scopes that ended leave their aggregates noted: the union of every one holding the offset
  // covers the one in scope now.
  for (const auto& [from, to] : frameAggregates_) {
    if (displacement < from || displacement >= to) continue;
    low = found ? std::min(low, from) : from;
    high = found ? std::max(high, to) : to;
    found = true;
  }
  return found;
}

void BVSExecutionImageCompiler::NoteFrameBaseRead(std::uint32_t out, std::uint32_t in, bool hasImmediate,
                                                  std::int32_t immediate) {
  if (in != kFrameBase || out == machine_registers::kStackPointer || frameSlotAddressTaken_) return;
  if (hasImmediate) {
    for (const auto& [from, to] : frameAggregates_) {
      if (immediate >= from && immediate < to) return;  // an aggregate's own address
    }
  }
  frameSlotAddressTaken_ = true;
}

const char* BVSExecutionImageCompiler::WriteBackRegisterRange(std::int32_t low, std::int32_t high) {
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& e = cache_[i];
    if (e.mapped == 0 || !Overlaps(e.displacement, low, high)) continue;
    if (const char* m = FlushRegister(i)) return m;
  }
  return nullptr;
}

void BVSExecutionImageCompiler::SettleRegisterOverlap(std::int32_t low, std::int32_t high) {
  const std::int64_t from = std::int64_t{low} - (kWidestSlot - 1);
  SettleRegisterRange(static_cast<std::int32_t>(std::max<std::int64_t>(from, INT32_MIN)), high);
}

// ---- loop heads

const char* BVSExecutionImageCompiler::BeginLoopHead(std::int32_t& head) {
  LoopHead record;
  // Where no other code can reach the slots, a register newer than its slot is taken as
  // written here; the way back decides whether the entry must write it. A binding that goes on
  // into the loop reads no slot here: the loops around this one may still keep its register
  // newer than its slot (whatever lets it go later says the slot is read).
  const bool unreached = keptPosition_ != GetCodeLength() && !FrameMayBeReached() && !handlerInFunction_;
  if (unreached) {
    for (std::int32_t i = 1; i < kEntries; ++i) {
      RegisterCacheEntry& e = cache_[i];
      if (e.mapped == 0 || e.reloadPending != 0 || e.dirty == 0) continue;
      record.entryDirty |= 1u << i;
      record.entryBinding[i] = e;
      e.dirty = 0;
    }
    record.entryStores = record.entryDirty;
  }
  const char* failure = unreached ? WriteBackChangedRegisters() : WriteBackRegisters();
  // A position handed out right here may be a jump target from code that knows nothing of
  // these bindings: the head then starts from an empty cache.
  if (keptPosition_ == GetCodeLength()) SettleRegisterCache();
  // The entry, patched by EmitLoopPreheader (it changes no cached register).
  if (failure == nullptr) failure = EmitDisplacementForm(0xD0, -1, 0, &record.entryJump);
  record.position = GetCodeLength();
  NoteJoin();
  record.clobbersAtHead = clobbers_;
  record.storesAtHead = stores_;
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& e = cache_[i];
    if (e.mapped != 0 && e.reloadPending == 0) record.binding[i] = e;
  }
  loopHeads_.push_back(record);
  head = static_cast<std::int32_t>(loopHeads_.size()) - 1;
  last_.opcode = -1;
  return failure;
}

void BVSExecutionImageCompiler::NoteLoopMemoryUse(std::int32_t i) { NoteLoopMemoryUse(i, cache_[i]); }

void BVSExecutionImageCompiler::NoteLoopMemoryUse(std::int32_t i, const RegisterCacheEntry& e) {
  for (LoopHead& head : loopHeads_) {
    const RegisterCacheEntry& b = head.binding[i];
    if (b.mapped != 0 && b.displacement == e.displacement && b.width == e.width) head.compromised |= 1u << i;
  }
}

void BVSExecutionImageCompiler::NoteLoopReliance(std::int32_t i) {
  const RegisterCacheEntry& e = cache_[i];
  for (LoopHead& head : loopHeads_) {
    const RegisterCacheEntry& b = head.binding[i];
    if (b.mapped != 0 && b.displacement == e.displacement && b.width == e.width) head.relied |= 1u << i;
  }
}

const char* BVSExecutionImageCompiler::ReturnToLoopHead(std::int32_t head, std::uint32_t* kept,
                                                        const RegisterCache* atExit) {
  if (kept != nullptr) *kept = 0;
  if (head < 0 || static_cast<std::size_t>(head) >= loopHeads_.size()) return WriteBackRegisters();
  LoopHead& record = loopHeads_[static_cast<std::size_t>(head)];
  const auto bound = [](const RegisterCacheEntry& e, const RegisterCacheEntry& b) {
    return e.mapped != 0 && e.reloadPending == 0 && e.displacement == b.displacement && e.width == b.width;
  };
  // A register still bound as at the head, whose slot nothing in the loop took to be up to
  // date, keeps its newer value: the head finds it there, and the exit writes it back.
  std::uint32_t keep = 0;
  for (std::int32_t i = 0; kept != nullptr && atExit != nullptr && i < kEntries; ++i) {
    const RegisterCacheEntry& b = record.binding[i];
    if (b.mapped == 0 || (record.compromised & (1u << i)) != 0 || cache_[i].dirty == 0) continue;
    if (bound(cache_[i], b) && bound((*atExit)[i], b)) keep |= 1u << i;
  }
  // A register newer than its slot at the entry that still holds it here and at the test, with
  // nothing in the loop taking the slot to be up to date: the exit writes it, the entry not.
  std::uint32_t deferred = 0;
  for (std::int32_t i = 0; kept != nullptr && atExit != nullptr && !FrameMayBeReached() && i < kEntries; ++i) {
    const RegisterCacheEntry& b = record.entryBinding[i];
    if ((record.entryDirty & (1u << i)) == 0 || (record.compromised & (1u << i)) != 0) continue;
    if (bound(record.binding[i], b) && bound(cache_[i], b) && bound((*atExit)[i], b)) deferred |= 1u << i;
  }
  keep |= deferred;
  record.entryStores = record.entryDirty & ~deferred;
  // A binding the head finds as it is reads no slot on the way back (as at the loop's entry).
  const bool unreached = !FrameMayBeReached() && !handlerInFunction_;
  for (std::int32_t i = 0; i < kEntries; ++i) {
    if ((keep & (1u << i)) != 0) {
      cache_[i].dirty = 0;  // written at the exit, not here
    } else if (unreached && cache_[i].dirty == 0 && bound(cache_[i], record.binding[i])) {
      continue;
    } else if (const char* m = FlushRegister(i)) {
      return m;
    }
  }
  if (const char* m = ReloadHoistedConstants(record)) return m;
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& b = record.binding[i];
    if ((record.relied & (1u << i)) == 0 || b.mapped == 0 || bound(cache_[i], b)) continue;
    if (const char* m = WriteFrameAccess(false, false, b.width, CacheRegister(i), b.displacement, 0, 0)) {
      return m;
    }
    NoteLoopMemoryUse(i);
    NoteRegisterTouched(i);
    cache_[i] = b;
    cache_[i].dirty = 0;
    cache_[i].referenceCount = 0;
  }
  if (kept != nullptr) *kept = keep;
  last_.opcode = -1;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitJumpBackToHead(std::uint32_t* offset) {
  const char* failure = EmitDisplacementForm(0xD0, -1, 0, offset);
  cache_ = RegisterCache{};
  last_.opcode = -1;
  return failure;
}

const char* BVSExecutionImageCompiler::WriteLoopExit(std::int32_t head, std::uint32_t kept,
                                                     const RegisterCache& atExit, bool alone) {
  const auto empty = [this] {
    for (const RegisterCacheEntry& e : cache_) {
      if (e.mapped != 0) return false;
    }
    return true;
  };
  if (alone && head >= 0 && static_cast<std::size_t>(head) < loopHeads_.size() && !FrameMayBeReached() &&
      !handlerInFunction_ && empty()) {
    // Every pass finds at the test the registers the head binds and the loop reads (the way
    // back loads them again), those it keeps, which stay newer than their slots, and those
    // nothing in the loop writes.
    const LoopHead& record = loopHeads_[static_cast<std::size_t>(head)];
    NoteJoin();
    for (std::int32_t i = 1; i < kEntries; ++i) {
      const RegisterCacheEntry& e = atExit[i];
      const RegisterCacheEntry& b = record.binding[i];
      if (e.mapped == 0 || e.reloadPending != 0) continue;
      const std::uint32_t bit = 1u << i;
      const bool atHead = b.mapped != 0 && b.displacement == e.displacement && b.width == e.width;
      // A register the loop's code never writes holds the head's binding on every pass too
      // (an outer loop's locals around an inner loop); a call may write any.
      const bool untouched = (record.touched & bit) == 0 && clobbers_ == record.clobbersAtHead;
      if (atHead && ((record.relied & bit) != 0 || (kept & bit) != 0 || untouched)) {
        cache_[i] = e;
        cache_[i].dirty = ((kept & bit) != 0 || e.dirty != 0) ? 1 : 0;
        cache_[i].referenceCount = 0;
        cache_[i].age = 0;
        continue;
      }
      NoteLoopMemoryUse(i, e);  // let go here: the code after the loop reads the slot
      if (e.dirty != 0) {
        if (const char* m = WriteFrameAccess(true, false, e.width, CacheRegister(i), e.displacement, 0, 0)) return m;
      }
    }
    last_.opcode = -1;
    return nullptr;
  }
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& e = atExit[i];
    const bool keptHere = (kept & (1u << i)) != 0 && head >= 0 && static_cast<std::size_t>(head) < loopHeads_.size();
    if (e.mapped != 0) NoteLoopMemoryUse(i, e);  // the code after the loop reads the slot
    if (e.mapped == 0 || e.reloadPending != 0 || (!keptHere && e.dirty == 0)) continue;
    if (const char* m = WriteFrameAccess(true, false, e.width, CacheRegister(i), e.displacement, 0, 0)) {
      return m;
    }
  }
  last_.opcode = -1;
  return nullptr;
}

const char* BVSExecutionImageCompiler::LeaveLoopByBreak(std::int32_t head) {
  if (head < 0 || static_cast<std::size_t>(head) + 1 != loopHeads_.size()) return FlushRegisterCache();
  const LoopHead& record = loopHeads_.back();
  for (std::int32_t i = 0; i < kEntries; ++i) {
    RegisterCacheEntry& e = cache_[i];
    if (e.mapped == 0) continue;
    if (e.reloadPending == 0) {
      const RegisterCacheEntry& b = record.binding[i];
      const bool bound = b.mapped != 0 && b.displacement == e.displacement && b.width == e.width;
      if ((bound && (record.relied & (1u << i)) != 0) || e.dirty != 0) {
        if (const char* m = WriteFrameAccess(true, false, e.width, CacheRegister(i), e.displacement, 0, 0)) {
          return m;
        }
      } else {
        // as at any jump: the slot is taken to be up to date, so the way back keeps no newer
        // value in the register
        NoteLoopMemoryUse(i);
      }
      // the loops around this one go on past its end, where the slot is read
      for (std::size_t k = 0; k + 1 < loopHeads_.size(); ++k) {
        const RegisterCacheEntry& outer = loopHeads_[k].binding[i];
        if (outer.mapped != 0 && outer.displacement == e.displacement && outer.width == e.width) {
          loopHeads_[k].compromised |= 1u << i;
        }
      }
    }
    if (e.referenceCount != 0) {
      e.reloadPending = 1;
      e.dirty = 0;
    } else {
      e = RegisterCacheEntry{};
    }
  }
  last_.opcode = -1;
  return nullptr;
}

void BVSExecutionImageCompiler::EndLoopHead() {
  if (!loopHeads_.empty()) loopHeads_.pop_back();
  // A loop inside an open one loads its constants on every pass of the outer: their registers
  // stay theirs until no loop is open.
  if (loopHeads_.empty()) hoisted_ = {};
}

bool BVSExecutionImageCompiler::PreloadAtHead(std::int32_t i) {
  if (loopHeads_.empty() || i <= 0 || i >= kEntries) return false;
  LoopHead& head = loopHeads_.back();
  const std::uint32_t bit = 1u << i;
  // Memory and register i as at the head: the entry's load gives what this one would. A
  // register the head binds to a slot the loop has not read (an outer loop's index) may take
  // another binding at the head: nothing in the loop so far read or wrote it.
  if (clobbers_ != head.clobbersAtHead || stores_ != head.storesAtHead || (head.touched & bit) != 0 ||
      (head.binding[i].mapped != 0 && (head.relied & bit) != 0)) {
    return false;
  }
  for (const RegisterCacheEntry& b : head.binding) {
    if (b.mapped != 0 && b.displacement == cache_[i].displacement) return false;  // bound at the head already
  }
  head.binding[i] = cache_[i];
  head.binding[i].dirty = 0;
  head.binding[i].referenceCount = 0;
  head.relied |= bit;
  head.preloaded |= bit;
  return true;
}

std::int32_t BVSExecutionImageCompiler::HoistedConstantRegister(std::uint64_t bits) {
  if (loopHeads_.empty()) return -1;
  LoopHead& head = loopHeads_.back();
  // After a call the registers hold what the callee left: the head's values are gone.
  if (clobbers_ != head.clobbersAtHead) return -1;
  std::int32_t k = -1;
  for (std::int32_t i = 0; i < kHoistedConstants && k < 0; ++i) {
    if (hoisted_[i].used && hoisted_[i].bits == bits) k = i;
  }
  for (std::int32_t i = 0; i < kHoistedConstants && k < 0; ++i) {
    if (!hoisted_[i].used) {
      hoisted_[i] = HoistedConstant{bits, true};
      k = i;
    }
  }
  if (k < 0) return -1;
  head.constants |= 1u << k;
  return static_cast<std::int32_t>(kFirstHoistedRegister) + k;
}

const char* BVSExecutionImageCompiler::ReloadHoistedConstants(const LoopHead& head) {
  if (clobbers_ == head.clobbersAtHead) return nullptr;
  for (std::int32_t k = 0; k < kHoistedConstants; ++k) {
    if ((head.constants & (1u << k)) == 0) continue;
    if (const char* m = EmitMoveImmediate(kFirstHoistedRegister + static_cast<std::uint32_t>(k),
                                          static_cast<std::int64_t>(hoisted_[k].bits))) {
      return m;
    }
  }
  last_.opcode = -1;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitLoopPreheader(std::int32_t head) {
  if (head < 0 || static_cast<std::size_t>(head) >= loopHeads_.size()) return nullptr;
  LoopHead& record = loopHeads_[static_cast<std::size_t>(head)];
  const auto jumpTo = [](std::uint32_t field, std::uint32_t target) { return target - (field + 4); };
  if (record.entryJump == 0) return nullptr;  // the entry was never written
  // Nothing since the enclosing loop's head changed every register (a call, object code): its
  // entry loads this loop's constants instead, once, not at every entry of this one (a way back
  // after a call loads them again, as its own).
  if (head > 0 && static_cast<std::size_t>(head) + 1 == loopHeads_.size()) {
    LoopHead& outer = loopHeads_[static_cast<std::size_t>(head) - 1];
    if (outer.entryJump != 0 && clobbers_ == outer.clobbersAtHead) {
      outer.constants |= record.constants;
      record.constants = 0;
    }
  }
  if (record.constants == 0 && record.preloaded == 0 && record.entryStores == 0) {
    PatchDword(record.entryJump, jumpTo(record.entryJump, record.position));
    return nullptr;
  }
  PatchDword(record.entryJump, jumpTo(record.entryJump, GetCodeLength()));
  // The registers as they were where the loop began: the slots it needs up to date first,
  // then the loads, which may take those registers for other slots.
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& e = record.entryBinding[i];
    if ((record.entryStores & (1u << i)) == 0) continue;
    if (const char* m = WriteFrameAccess(true, false, e.width, CacheRegister(i), e.displacement, 0, 0)) return m;
  }
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& b = record.binding[i];
    if ((record.preloaded & (1u << i)) == 0) continue;
    if (const char* m = WriteFrameAccess(false, false, b.width, CacheRegister(i), b.displacement, 0, 0)) {
      return m;
    }
  }
  for (std::int32_t k = 0; k < kHoistedConstants; ++k) {
    if ((record.constants & (1u << k)) == 0) continue;
    if (const char* m = EmitMoveImmediate(kFirstHoistedRegister + static_cast<std::uint32_t>(k),
                                          static_cast<std::int64_t>(hoisted_[k].bits))) {
      return m;
    }
  }
  std::uint32_t field = 0;
  if (const char* m = EmitDisplacementForm(0xD0, -1, 0, &field)) return m;
  PatchDword(field, jumpTo(field, record.position));
  last_.opcode = -1;
  return nullptr;
}

// ---- branch joins

bool BVSExecutionImageCompiler::HeldSinceHead(std::int32_t i) const {
  if (loopHeads_.empty() || i <= 0 || i >= kEntries) return false;
  const LoopHead& head = loopHeads_.back();
  const RegisterCacheEntry& b = head.binding[i];
  const RegisterCacheEntry& e = cache_[i];
  return (head.held & (1u << i)) != 0 && e.mapped != 0 && e.reloadPending == 0 && e.dirty == 0 &&
         b.mapped != 0 && b.displacement == e.displacement && b.width == e.width;
}

bool BVSExecutionImageCompiler::KeepBindingsOf(const RegisterCache& atTest, const RegisterCache* alsoKeep) {
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& t = atTest[i];
    const RegisterCacheEntry& e = cache_[i];
    if (t.mapped == 0 || t.reloadPending != 0) continue;
    if (e.mapped == 0 || e.reloadPending != 0 || e.displacement != t.displacement || e.width != t.width) return false;
  }
  // Bound since the test, yet holding the slot on the other way too: kept as it is (a join
  // marks it newer than its slot where either way left it so).
  const auto keptToo = [&](std::int32_t i) {
    const RegisterCacheEntry& e = cache_[i];
    if (e.mapped == 0 || e.reloadPending != 0) return false;
    if (alsoKeep == nullptr) return HeldSinceHead(i);
    const RegisterCacheEntry& o = (*alsoKeep)[i];
    return o.mapped != 0 && o.reloadPending == 0 && o.displacement == e.displacement && o.width == e.width;
  };
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& t = atTest[i];
    if ((t.mapped != 0 && t.reloadPending == 0) || cache_[i].mapped == 0 || keptToo(i)) continue;
    if (cache_[i].referenceCount != 0) return false;
  }
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& t = atTest[i];
    if ((t.mapped != 0 && t.reloadPending == 0) || cache_[i].mapped == 0 || keptToo(i)) continue;
    FlushRegister(i);
    NoteLoopMemoryUse(i);
    cache_[i].mapped = 0;
    cache_[i].dirty = 0;
    cache_[i].reloadPending = 0;
  }
  return true;
}

void BVSExecutionImageCompiler::AddBindings(RegisterCache& into, const RegisterCache& from) {
  for (std::int32_t i = 1; i < kEntries; ++i) {
    const RegisterCacheEntry& f = from[i];
    if (into[i].mapped != 0 || f.mapped == 0 || f.reloadPending != 0 || f.dirty != 0) continue;
    if (SlotCachedIn(into, f.displacement)) continue;
    into[i] = f;
    into[i].referenceCount = 0;
  }
}

const char* BVSExecutionImageCompiler::JoinShortCircuit(const RegisterCache& atBranch) {
  if (const char* m = WriteBackChangedRegisters()) return m;
  if (!KeepBindingsOf(atBranch)) return FlushRegisterCache();
  last_.opcode = -1;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitJumpKeepingRegisters(std::uint32_t* offset) {
  return EmitDisplacementForm(0xD0, -1, 0, offset);
}

const char* BVSExecutionImageCompiler::WriteBackBranch(const RegisterCache& branch) {
  for (std::int32_t i = 0; i < kEntries; ++i) {
    const RegisterCacheEntry& e = branch[i];
    if (e.mapped == 0 || e.reloadPending != 0 || e.dirty == 0) continue;
    if (const char* m = WriteFrameAccess(true, false, e.width, CacheRegister(i), e.displacement, 0, 0)) {
      return m;
    }
  }
  last_.opcode = -1;
  return nullptr;
}

bool BVSExecutionImageCompiler::RebindAsAt(const RegisterCache& atTest, const char** failure) {
  for (const RegisterCacheEntry& t : atTest) {
    if (t.mapped != 0 && t.referenceCount != 0) return false;
  }
  *failure = FlushRegisterCache();
  for (std::int32_t i = 0; i < kEntries && *failure == nullptr; ++i) {
    const RegisterCacheEntry& t = atTest[i];
    if (t.mapped == 0 || t.reloadPending != 0) continue;
    NoteRegisterTouched(i);
    *failure = WriteFrameAccess(false, false, t.width, CacheRegister(i), t.displacement, 0, 0);
    cache_[i] = t;
    cache_[i].dirty = 0;
  }
  last_.opcode = -1;
  return true;
}

// ---- ways that skipped a branch

BVSExecutionImageCompiler::WayMark BVSExecutionImageCompiler::MarkWay() const {
  WayMark mark;
  mark.heads = loopHeads_.size();
  mark.stores = stores_;
  mark.clobbers = clobbers_;
  if (!loopHeads_.empty()) {
    mark.head = loopHeads_.back().position;
    mark.touched = loopHeads_.back().touched;
  }
  return mark;
}

void BVSExecutionImageCompiler::AddHeldPreloads(const WayMark& mark) {
  if (loopHeads_.empty() || mark.heads != loopHeads_.size()) return;
  const LoopHead& head = loopHeads_.back();
  // From the head to the mark the way wrote no memory and changed no register wholesale: the
  // entry's loads still hold their slots where it left, unless it wrote the register itself.
  if (head.position != mark.head || mark.stores != head.storesAtHead || mark.clobbers != head.clobbersAtHead) return;
  for (std::int32_t i = 1; i < kEntries; ++i) {
    const std::uint32_t bit = 1u << i;
    const RegisterCacheEntry& b = head.binding[i];
    if ((head.preloaded & bit) == 0 || (mark.touched & bit) != 0 || b.mapped == 0 || cache_[i].mapped != 0) continue;
    if (SlotCachedIn(cache_, b.displacement)) continue;
    cache_[i] = b;
    cache_[i].dirty = 0;
    cache_[i].reloadPending = 0;
    cache_[i].referenceCount = 0;
    cache_[i].age = 0;
  }
}
