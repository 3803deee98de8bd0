/*
 * Keeps the state behind a virtual input device: two event maps, a bounded queue of input events,
 * a queue of commands by priority, and the buttons and axes of the virtual joysticks. A press goes
 * through the input map; the result may become a command or a held joystick button, while the
 * event as it came in is queued for GetInputEvent. A release goes through the same map but touches
 * button state alone. Maps, queues and joystick state are shared between callers, so the methods
 * here that use them take the system lock, and some take it again while already holding it, which
 * relies on the lock being recursive.
 */
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"

#include <algorithm>
#include <mutex>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_name_order.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

BSLObject *CreateVirtualInputDevice() { return new MGLVirtualInput(); }

const MGLClassRegistration kVirtualInputRegistration(MGLVirtualInput::kClassRecord);

// The device lock for a scope, without time-out.
class VirtualInputLockScope {
 public:
  // The wait is unlimited (-1) and the result of LockAt is not looked at; the destructor unlocks
  // in every case.
  explicit VirtualInputLockScope(MGLVirtualInput *device, int32_t line) : device_(device) {
    device_->LockAt(MGLVirtualInput::kLockSource, line, -1);
  }
  ~VirtualInputLockScope() { device_->Unlock(); }
  VirtualInputLockScope(const VirtualInputLockScope &) = delete;
  VirtualInputLockScope &operator=(const VirtualInputLockScope &) = delete;

 private:
  MGLVirtualInput *device_;
};

// Binary search of a map for an input equal to e: its index, or -1 with the insertion point.
int64_t VirtualInputFindEntry(const MGLVirtualInput::EventMap &map, const MGLVirtualInput::InputEvent &e,
                              size_t *insertAt) {
  // The half-open range [low, high) shrinks until empty, and low is then the first entry greater
  // than e. With codes 10, 20, 30 and a search for 25, low becomes 2, high becomes 2, and 2 is the
  // insertion point that keeps the map sorted. insertAt is written only when nothing was found.
  size_t low = 0, high = map.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int32_t order = MGLVirtualInput::CompareEvents(map[middle].input, e);
    if (order == 0) return static_cast<int64_t>(middle);
    if (order > 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  if (insertAt != nullptr) *insertAt = low;
  return -1;
}

// The text after the last '/' or '\', or the whole text.
SSystem::SString VirtualInputCommandId(const SSystem::SString &full) {
  const char16_t *units = full.GetText();
  const uint32_t length = full.GetLength();
  uint32_t start = 0;
  for (uint32_t i = 0; i < length; ++i) {
    // Each separator moves the start, so the last one wins: "menu/file/open" gives start 10 and
    // "open". A text that ends in a separator gives an empty ID.
    if (units[i] == u'/' || units[i] == u'\\') start = i + 1;
  }
  SSystem::SString id;
  if (units != nullptr) id.AssignUTF16(units + start, static_cast<int64_t>(length - start));
  return id;
}

bool VirtualInputSameText(const SSystem::SString &a, const SSystem::SString &b) {
  // The lengths must match first, as the loop indexes both texts by the length of a.
  if (a.GetLength() != b.GetLength()) return false;
  for (uint32_t i = 0; i < a.GetLength(); ++i) {
    if (a.GetText()[i] != b.GetText()[i]) return false;
  }
  return true;
}

std::mutex virtualInputHooksMutex;
// Guarded by its own mutex instead of the system lock. The getter hands out a copy, so hooks are
// called with this mutex already released.
MGLVirtualInputWindowHooks virtualInputHooks;

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLVirtualInput, "MovenaGL::MGLVirtualInput", CreateVirtualInputDevice, MGLObject)

void mglxSetVirtualInputWindowHooks(const MGLVirtualInputWindowHooks &hooks) {
  std::lock_guard<std::mutex> hold(virtualInputHooksMutex);
  virtualInputHooks = hooks;
}

MGLVirtualInputWindowHooks mglxGetVirtualInputWindowHooks() {
  std::lock_guard<std::mutex> hold(virtualInputHooksMutex);
  return virtualInputHooks;
}

MGLVirtualInput::MGLVirtualInput() : filter_(this) {
  VirtualInputLockScope hold(this, __LINE__);
  for (auto &row : buttonCounters_) std::fill(std::begin(row), std::end(row), 0u);
}

MGLVirtualInput::~MGLVirtualInput() {
  commandQueue_.clear();
  inputQueue_.clear();
  inputMap_.clear();
  filter_.GetPrefilterMap().clear();
}

// This order defines both the sorting and the uniqueness of the maps. Changing it changes which
// events count as equal, and maps already sorted by the old order could no longer be searched.
int32_t MGLVirtualInput::CompareEvents(const InputEvent &a, const InputEvent &b) {
  if (a.typeDevice != b.typeDevice) return a.typeDevice < b.typeDevice ? -1 : 1;
  if (a.numDevice != b.numDevice) return a.numDevice < b.numDevice ? -1 : 1;
  if (a.codeKey != b.codeKey) return a.codeKey < b.codeKey ? -1 : 1;
  return mglxCompareNames(std::u16string_view(a.strCommand.GetText(), a.strCommand.GetLength()),
                          std::u16string_view(b.strCommand.GetText(), b.strCommand.GetLength()));
}

void MGLVirtualInput::SetMapEntry(EventMap &map, const InputEvent &in, const InputEvent &out) {
  size_t at = 0;
  const int64_t found = VirtualInputFindEntry(map, in, &at);
  if (found >= 0) {
    // An equal input keeps its place and only its output changes, so inputs stay unique.
    map[static_cast<size_t>(found)].output = out;
    return;
  }
  map.insert(map.begin() + static_cast<std::ptrdiff_t>(at), EventMapEntry{in, out});
}

const MGLVirtualInput::InputEvent *MGLVirtualInput::LookUpMap(const EventMap &map, const InputEvent &e) {
  int64_t found = VirtualInputFindEntry(map, e, nullptr);
  // The exact match comes first, so an entry with context bits beats the plain one. Code 0x040041
  // is looked up as it is, then as 0x0041.
  if (found < 0 && (e.codeKey & kContextMask) != 0) {
    InputEvent plain = e;
    plain.codeKey = e.codeKey & kCodeMask;
    found = VirtualInputFindEntry(map, plain, nullptr);
  }
  if (found < 0) return nullptr;
  const InputEvent *candidate = &map[static_cast<size_t>(found)].output;
  // The output is looked up as an input in turn: with A to B and B to C, A gives C. These steps
  // use exact matches only. The bound ends loops: with A to B and B to A, a lookup of A stops
  // after 256 further steps, at B.
  for (uint32_t step = 0; step < kMaxChainSteps; ++step) {
    const int64_t next = VirtualInputFindEntry(map, *candidate, nullptr);
    if (next < 0) break;
    candidate = &map[static_cast<size_t>(next)].output;
  }
  return candidate;
}

SSystem::SString MGLVirtualInput::WideToUTF16(const wchar_t *text) {
  return SSystem::SString(text != nullptr ? text : L"");
}

// ---- Input events ----

void MGLVirtualInput::PressInputEvent(const InputEvent &ev) {
  VirtualInputLockScope hold(this, __LINE__);
  const InputEvent *mapped = LookUpMap(inputMap_, ev);
  // Copied, because the pointer refers to an entry inside the map. An unmapped event stands for
  // itself.
  const InputEvent m = mapped != nullptr ? *mapped : ev;
  if (m.typeDevice == deviceCommand) {
    const SSystem::SString text = m.strCommand;
    SSystem::SString copy = text;
    // Queued with normal priority and not overwritable, so repeated presses each add a command of
    // their own.
    AddCommand(copy.GetWideCharArray(), 0, 0, commandNormal, false);
  } else if (m.typeDevice == deviceJoyStick) {
    // The unsigned casts turn negative numbers into huge ones, so the one upper-bound test rejects
    // both ends of the range.
    const auto k = static_cast<uint64_t>(m.codeKey), j = static_cast<uint64_t>(m.numDevice);
    if (k < kJoyKeyCount && j < kJoyStickCount) {
      statePresent_[j] = true;
      // Bit 31 says the button is held and the low 31 bits count presses. From 0, a press gives
      // 0x80000001, a release 0x00000001 and the next press 0x80000002. The mask makes a full
      // count wrap to 0 without spilling into the held bit.
      buttonCounters_[j][k] = ((buttonCounters_[j][k] + 1) & 0x7FFFFFFFu) | 0x80000000u;
      states_[j].buttons |= uint64_t{1} << k;
    }
  }
  if (inputQueue_.size() >= queueLimit_) {
    // Makes room for one more event by dropping the oldest. Usually that is one, but after the
    // limit is lowered from 16 to 4 with 16 queued, 13 go, 3 stay and the new event is the fourth.
    const uint64_t drop = inputQueue_.size() - queueLimit_ + 1;
    inputQueue_.erase(inputQueue_.begin(), inputQueue_.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  // The queue gets the event as passed in, not its mapped form.
  inputQueue_.push_back(ev);
}

void MGLVirtualInput::ReleaseInputEvent(const InputEvent &ev) {
  InputEvent m;
  {
    VirtualInputLockScope hold(this, __LINE__);
    const InputEvent *mapped = LookUpMap(inputMap_, ev);
    m = mapped != nullptr ? *mapped : ev;
  }
  // Only joystick buttons have a held state to undo. A release queues no event and no command.
  if (m.typeDevice != deviceJoyStick) return;
  const auto k = static_cast<uint64_t>(m.codeKey), j = static_cast<uint64_t>(m.numDevice);
  if (k >= kJoyKeyCount || j >= kJoyStickCount) return;
  VirtualInputLockScope hold(this, __LINE__);
  // Clears the held bit and leaves the press count for GetJoyButtonPushed.
  buttonCounters_[j][k] &= 0x7FFFFFFFu;
  states_[j].buttons &= ~(uint64_t{1} << k);
}

int32_t MGLVirtualInput::GetInputEvent(InputEvent &out) {
  VirtualInputLockScope hold(this, __LINE__);
  if (inputQueue_.empty()) return 1;
  out = std::move(inputQueue_.front());
  inputQueue_.pop_front();
  return 0;
}

void MGLVirtualInput::FlushInputQueue() {
  VirtualInputLockScope hold(this, __LINE__);
  inputQueue_.clear();
}

void MGLVirtualInput::SetInputQueueLimit(uint64_t limit) {
  if (limit == 0) return;
  VirtualInputLockScope hold(this, __LINE__);
  // Does not trim the queue; surplus events stay until the next press drops them.
  queueLimit_ = limit;
}

// ---- Commands ----

void MGLVirtualInput::AddCommand(const wchar_t *text, int64_t param, int64_t code, int32_t priority,
                                 bool overwritable) {
  VirtualInputLockScope hold(this, __LINE__);
  const SSystem::SString full = WideToUTF16(text);
  // The counter spares the search through all queues when no queued command could match.
  if (overwritable && overwritableCount_ > 0) {
    for (auto &[queuedPriority, queue] : commandQueue_) {
      for (Command &queued : queue) {
        // The queued command takes the new param and code but keeps its place and its old
        // priority, even if the new one differs. Commands queued as not overwritable are passed
        // over, so a duplicate text can still be added.
        if (queued.fOverwritable && VirtualInputSameText(queued.strFullID, full)) {
          queued.nParam = param;
          queued.nCode = code;
          return;
        }
      }
    }
  }
  Command command;
  command.strFullID = full;
  command.strID = VirtualInputCommandId(full);
  command.nParam = param;
  command.nCode = code;
  command.nPriority = priority;
  command.fOverwritable = overwritable;
  commandQueue_[priority].push_back(std::move(command));
  ++commandCount_;
  if (overwritable) ++overwritableCount_;
}

int32_t MGLVirtualInput::GetCommand(Command &out) {
  VirtualInputLockScope hold(this, __LINE__);
  if (commandQueue_.empty()) return 1;
  const auto first = commandQueue_.begin();
  // Relies on the map holding no empty deque. That is why an emptied one is erased here and in
  // RemoveCommands.
  out = std::move(first->second.front());
  first->second.pop_front();
  if (first->second.empty()) commandQueue_.erase(first);
  --commandCount_;
  // Read from out, since the queued command has already been moved and popped.
  if (out.fOverwritable) --overwritableCount_;
  return 0;
}

void MGLVirtualInput::FlushCommandQueue() {
  VirtualInputLockScope hold(this, __LINE__);
  commandQueue_.clear();
  commandCount_ = 0;
  overwritableCount_ = 0;
}

void MGLVirtualInput::RemoveCommands(uint64_t first, uint64_t count) {
  VirtualInputLockScope hold(this, __LINE__);
  // first and count are positions in the order GetCommand hands commands out.
  for (auto it = commandQueue_.begin(); it != commandQueue_.end() && count > 0;) {
    std::deque<Command> &queue = it->second;
    // Positions run across the priorities. With two commands at priority 5 and three at 0, first 1
    // and count 2 remove the second command of priority 5, then the first of priority 0.
    if (first >= queue.size()) {
      first -= queue.size();
      ++it;
      continue;
    }
    const uint64_t n = std::min<uint64_t>(count, queue.size() - first);
    const auto from = queue.begin() + static_cast<std::ptrdiff_t>(first);
    const auto to = from + static_cast<std::ptrdiff_t>(n);
    // Counted before the erase, which invalidates both iterators.
    overwritableCount_ -= static_cast<uint64_t>(std::count_if(from, to, [](const Command &c) { return c.fOverwritable; }));
    queue.erase(from, to);
    commandCount_ -= n;
    count -= n;
    // Removal goes on at the front of the next queue.
    first = 0;
    it = queue.empty() ? commandQueue_.erase(it) : std::next(it);
  }
}

// ---- Maps ----

void MGLVirtualInput::AddFilter(const InputEvent &in, const InputEvent &out) {
  // An event mapped to itself would only make lookups run in a circle. The call is ignored, and an
  // existing entry for the input stays as it was.
  if (EventsEqual(in, out)) return;
  VirtualInputLockScope hold(this, __LINE__);
  SetMapEntry(filter_.GetPrefilterMap(), in, out);
}

void MGLVirtualInput::AddInputMap(const InputEvent &in, const InputEvent &out) {
  if (EventsEqual(in, out)) return;
  VirtualInputLockScope hold(this, __LINE__);
  // The chain is followed at lookup time, so entries may be added in any order.
  SetMapEntry(inputMap_, in, out);
}

void MGLVirtualInput::RemoveFilter(const InputEvent &in) {
  VirtualInputLockScope hold(this, __LINE__);
  EventMap &map = filter_.GetPrefilterMap();
  const int64_t found = VirtualInputFindEntry(map, in, nullptr);
  if (found >= 0) map.erase(map.begin() + found);
}

void MGLVirtualInput::RemoveInputMap(const InputEvent &in) {
  VirtualInputLockScope hold(this, __LINE__);
  // Exact match only: an entry that a lookup reaches by dropping context bits is not removed
  // through an event that carries them.
  const int64_t found = VirtualInputFindEntry(inputMap_, in, nullptr);
  if (found >= 0) inputMap_.erase(inputMap_.begin() + found);
}

void MGLVirtualInput::RemoveAllFilter() {
  VirtualInputLockScope hold(this, __LINE__);
  filter_.GetPrefilterMap().clear();
}

void MGLVirtualInput::RemoveAllInputMap() {
  VirtualInputLockScope hold(this, __LINE__);
  inputMap_.clear();
}

void MGLVirtualInput::RemoveMapEntries(EventMap &map, uint64_t first, uint64_t count) {
  if (first >= map.size()) return;
  // Clamped against what is left, so first + n cannot pass the end or overflow: with 5 entries,
  // first 3 and count 10 remove two. No lock is taken here; the caller has to hold it.
  const uint64_t n = std::min<uint64_t>(count, map.size() - first);
  map.erase(map.begin() + static_cast<std::ptrdiff_t>(first), map.begin() + static_cast<std::ptrdiff_t>(first + n));
}

const MGLVirtualInput::InputEvent *MGLVirtualInput::GetFilterAs(const InputEvent &in) {
  VirtualInputLockScope hold(this, __LINE__);
  return LookUpMap(filter_.GetPrefilterMap(), in);
}

const MGLVirtualInput::InputEvent *MGLVirtualInput::GetInputMapAs(const InputEvent &in) {
  VirtualInputLockScope hold(this, __LINE__);
  return LookUpMap(inputMap_, in);
}

// ---- Joysticks ----

int32_t MGLVirtualInput::PollJoyStick() { return 1; }

bool MGLVirtualInput::GetAnalogJoyPosition(float out[4], uint32_t joystick) {
  VirtualInputLockScope hold(this, __LINE__);
  // A joystick counts as present once a button press or SetSoftwareAnalogPosition has reached it.
  // Otherwise out is zeroed and the result is false.
  if (joystick < kJoyStickCount && statePresent_[joystick]) {
    std::copy(states_[joystick].position, states_[joystick].position + 4, out);
    return true;
  }
  std::fill(out, out + 4, 0.0f);
  return false;
}

bool MGLVirtualInput::GetJoyStickState(JoyStickState &out, uint32_t joystick) {
  VirtualInputLockScope hold(this, __LINE__);
  if (joystick < kJoyStickCount && statePresent_[joystick]) {
    out = states_[joystick];
    return true;
  }
  out = JoyStickState{};
  return false;
}

bool MGLVirtualInput::IsJoyButtonPushing(uint32_t key, uint32_t joystick) {
  if (key >= kJoyKeyCount || joystick >= kJoyStickCount) return false;
  VirtualInputLockScope hold(this, __LINE__);
  return (buttonCounters_[joystick][key] & 0x80000000u) != 0;
}

uint32_t MGLVirtualInput::GetJoyButtonPushed(uint32_t key, uint32_t joystick) {
  if (key >= kJoyKeyCount || joystick >= kJoyStickCount) return 0;
  VirtualInputLockScope hold(this, __LINE__);
  return buttonCounters_[joystick][key] & 0x7FFFFFFFu;
}

void MGLVirtualInput::ResetJoyButtonPushed(uint32_t key, uint32_t joystick) {
  if (key >= kJoyKeyCount || joystick >= kJoyStickCount) return;
  VirtualInputLockScope hold(this, __LINE__);
  // Keeps the held bit, so a button still down goes on reading as pushed.
  buttonCounters_[joystick][key] &= 0x80000000u;
}

void MGLVirtualInput::ResetAllJoyButtonPushed() {
  VirtualInputLockScope hold(this, __LINE__);
  // Zeroes whole counters, held bits included, unlike the single reset. The button bits in states_
  // are not touched.
  for (auto &row : buttonCounters_) std::fill(std::begin(row), std::end(row), 0u);
}

void MGLVirtualInput::SetSoftwareAnalogPosition(const float pos[4], uint32_t joystick) {
  // Only joysticks 6 to 9 accept a position set by software; other numbers are ignored.
  if (joystick < 6 || joystick >= kJoyStickCount || pos == nullptr) return;
  VirtualInputLockScope hold(this, __LINE__);
  statePresent_[joystick] = true;
  std::copy(pos, pos + 4, states_[joystick].position);
}

// ---- Lock ----

int32_t MGLVirtualInput::Lock(int64_t timeout) {
  SSystem::SSharableMutex *lock = SSystem::SystemLock;
  // With no system lock in place, locking counts as successful and Unlock does nothing.
  if (lock == nullptr) return 0;
  return lock->Lock(timeout) == 0 ? 0 : 1;
}

int32_t MGLVirtualInput::LockAt(const char *sourceFile, int32_t line, int64_t timeout) {
  (void)sourceFile;
  (void)line;
  return Lock(timeout);
}

int32_t MGLVirtualInput::Unlock() {
  if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Unlock();
  return 0;
}

int32_t MGLVirtualInput::ReleaseAllLocks() { return SSystem::UnlockAllSystem(); }

int32_t MGLVirtualInput::RestoreLocks(int32_t count) {
  // A count of zero or less restores nothing, and the result is 0 in every case.
  if (SSystem::SystemLock != nullptr && count > 0) SSystem::SystemLock->LockRestore(count);
  return 0;
}

int32_t MGLVirtualInput::GetLockCount() {
  return SSystem::SystemLock != nullptr ? SSystem::SystemLock->GetLockCount() : 0;
}

}  // namespace MovenaGL
