// The input filter's object: translation, the queue, the virtual joysticks, the window link and
// the saved state.
#include "bindings/lindrel/objects/input/bvs_input_filter.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/e_description.h"
#include "base/e_description_xml_reader.h"
#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/objects/context_services.h"

// Turns raw keyboard, mouse and wheel input into translated events and fans each one out to a
// bounded queue, a table of virtual joystick buttons and the attached window's command queue. The
// window's entry points build a KeyEvent and pass it to TranslateEvent, which does that work;
// WaitInputEvent and GetStickPosition read the results. State is shared under one recursive mutex,
// because several methods call others that lock it again. Calls that attach to or detach from the
// window are made after that mutex is released. Copying, assigning and saving all go through the
// XML document form of the settings.
BSL_IMPLEMENT_RUNTIME_CLASS(BVSInputFilter, "BVSInputFilter", BVSObject)

InputFilterWindow::~InputFilterWindow() = default;

namespace {

// Null until a resolver is installed. Until then a loaded filter cannot find its window again and
// stays unattached.
std::atomic<InputFilterWindowResolver> g_filterWindowResolver{nullptr};

// Upper bound, 4 MiB, on the document text accepted from a saved state; it is checked before the
// buffer is allocated.
constexpr uint32_t kFilterTextLimit = 0x400000;

}  // namespace

void BVSInputFilter::InstallWindowResolver(InputFilterWindowResolver resolver) {
  g_filterWindowResolver.store(resolver);
}

InputFilterWindowResolver BVSInputFilter::GetWindowResolver() { return g_filterWindowResolver.load(); }

// Joystick events must fit the button table: device number 0 to 5 and key 0 to 35. The unsigned
// cast also turns a negative key into a huge value, which fails. For the other devices the key is
// unrestricted.
bool BVSInputFilter::KeyEvent::IsValid() const {
  if (device < kKeyboard || device > kSignal || deviceNumber < 0) return false;
  if (device == kJoystick) return deviceNumber < kJoysticks && static_cast<uint32_t>(key) < kJoyButtons;
  return true;
}

// This order decides which assignments are the same. Two inputs that differ only in priority count
// as one map key, so the second replaces the output of the first.
bool BVSInputFilter::KeyEvent::operator<(const KeyEvent &other) const {
  if (device != other.device) return device < other.device;
  if (deviceNumber != other.deviceNumber) return deviceNumber < other.deviceNumber;
  if (key != other.key) return key < other.key;
  return command < other.command;
}

BVSInputFilter::BVSInputFilter() {
  queueSignal_.kind = 0;
  queueSignal_.manualReset = 1;
}

// Closing here makes the window drop its pointer to this filter before the object goes away.
BVSInputFilter::~BVSInputFilter() { Close(); }

// Follows the assignment chain from the event, then delivers the final event. The result says
// whether at least one assignment matched; an event without one is still delivered as it came.
bool BVSInputFilter::TranslateEvent(const KeyEvent &event, bool pushed) {
  if (!event.IsValid()) return false;
  InputFilterWindow *window = nullptr;
  KeyEvent current = event;
  bool assigned = false;
  {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    // The step limit ends chains that loop. With A to B and B to C, an A ends as C after two
    // steps; with A to B and B to A, the 17th step stops on B.
    for (int32_t step = 0; step < kMaxTranslations; ++step) {
      const auto found = keyAssign_.find(current);
      if (found == keyAssign_.end()) break;
      assigned = true;
      current = found->second;
    }
    // Releases are not queued. A limit of 0 turns queuing off, and a full queue loses its oldest
    // events to make room for the new one.
    if (pushed && queueLimit_ > 0) {
      while (eventQueue_.size() >= static_cast<size_t>(queueLimit_)) eventQueue_.pop_front();
      eventQueue_.push_back(current);
      BSLSetEvent(&queueSignal_);
    }
    // The device number is not negative here, since both the incoming event and stored outputs
    // have passed IsValid. Buttons of joysticks beyond the configured count are ignored.
    if (current.device == kJoystick && current.deviceNumber < joystickCount_ &&
        static_cast<uint32_t>(current.key) < kJoyButtons) {
      uint32_t &word = joyButtons_[current.deviceNumber][current.key];
      // The top bit means held and the low 31 bits count presses. From 0, a press gives
      // 0x80000001, the release leaves 1 and the next press gives 0x80000002. The mask keeps a
      // count that wraps from spilling into the held bit.
      word = pushed ? ((word + 1) & 0x7FFFFFFFu) | 0x80000000u : word & 0x7FFFFFFFu;
    }
    if (pushed && (current.device == kCommand || current.device == kSignal)) window = window_;
    // Runs with the mutex held, so window_ cannot be cleared by another thread between reading it
    // and queuing the command. A signal asks for replacement, a command does not.
    if (window != nullptr) window->QueueCommand(current.command.c_str(), current.commandPriority, current.device == kSignal);
  }
  return assigned;
}

bool BVSInputFilter::OnKeyEvent(uint32_t keyCode, uint64_t keyState, bool pushed) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // Only the low byte identifies the key; the context bits are added above it further down.
  int32_t key = static_cast<int32_t>(keyCode & 0xFF);
  if (key == 16 || key == 17 || key == 18) {
    const uint64_t bit = key == 16 ? 0x100000 : key == 17 ? 0x200000 : 0x400000;
    modifierState_ = pushed ? modifierState_ | bit : modifierState_ & ~bit;
  } else if (key == 20) {
    // This state toggles on a push instead of following the key. Repeated pushes while the key is
    // held must not toggle it again, hence capsKeyHeld_.
    if (pushed && !capsKeyHeld_) modifierState_ ^= 0x10000;
    capsKeyHeld_ = pushed;
  } else if ((filterFlags_ & kContextKey) != 0) {
    const uint64_t state = keyState | modifierState_;
    // Packs the modifier bits into bits 12 to 15 of the key: 0x100000 becomes 0x1000, 0x200000
    // becomes 0x2000, 0x400000 becomes 0x4000 and 0x10000 becomes 0x8000. Key 65 with 0x200000 set
    // becomes 0x2041, or 8257, so it matches an assignment for that code and no longer one for
    // plain 65.
    if ((state & 0x710000) != 0) key |= static_cast<int32_t>(((state >> 8) & 0x7000) | ((state >> 1) & 0x8000));
  }
  KeyEvent event;
  event.device = kKeyboard;
  event.key = key;
  // The event is consumed only if an assignment matched and the filter is not transparent.
  return TranslateEvent(event, pushed) && (filterFlags_ & kTransparent) == 0;
}

bool BVSInputFilter::OnMouseButton(int32_t key, bool pushed, double x, double y) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  cursorX_ = x;
  cursorY_ = y;
  KeyEvent event;
  event.device = kMouse;
  event.key = key;
  return TranslateEvent(event, pushed) && (filterFlags_ & kTransparent) == 0;
}

// A wheel has no release of its own, so each nonzero call makes one press and one release,
// whatever the size of the amount. The cursor position is stored even when the amount is 0. The
// result depends on the transparent flag alone, not on a matching assignment.
bool BVSInputFilter::OnMouseWheel(int32_t amount, double x, double y) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  cursorX_ = x;
  cursorY_ = y;
  if (amount == 0) return false;
  KeyEvent event;
  event.device = kMouse;
  event.key = amount < 0 ? 38 : 40;
  TranslateEvent(event, true);
  TranslateEvent(event, false);
  return (filterFlags_ & kTransparent) == 0;
}

void BVSInputFilter::ResetPushingState() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  for (auto &joystick : joyButtons_) {
    // Clears the held bit and keeps the press count.
    for (uint32_t &word : joystick) word &= 0x7FFFFFFFu;
  }
  modifierState_ = 0;
  capsKeyHeld_ = false;
}

void BVSInputFilter::UpdateCursorPosition(double x, double y) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  cursorX_ = x;
  cursorY_ = y;
}

// The window is already letting go, so ForgetInputFilter is not called, unlike in Close. Held
// buttons and modifiers are reset because their releases will no longer arrive through this
// window.
void BVSInputFilter::DetachedByWindow() {
  {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    window_ = nullptr;
    openMode_ = 0;
    capturedJoysticks_ = 0;
  }
  windowRef_.SetReference(nullptr, nullptr);
  ResetPushingState();
}

void BVSInputFilter::Open(InputFilterWindow *window, bool behind) {
  // Leaves any earlier window first, so that window does not keep pointing at this filter.
  Close();
  {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    window_ = window;
    // The stored mode is 0 for closed, 1 for ahead and 2 for behind, one more than the mode
    // AttachInputFilter takes.
    openMode_ = behind ? 2 : 1;
  }
  windowRef_.SetReference(window != nullptr ? window->GetWindowObject() : nullptr, nullptr);
  if (window != nullptr) window->AttachInputFilter(this, behind ? 1 : 0);
}

// The pointer is taken out under the lock but used after it is released. ForgetInputFilter works
// under the window's filter lock, and the entry points arrive holding that lock and then take this
// mutex; calling it with the mutex held would reverse the order and could deadlock. A second Close
// finds null and makes no callback.
void BVSInputFilter::Close() {
  InputFilterWindow *window = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    window = window_;
    window_ = nullptr;
    openMode_ = 0;
    capturedJoysticks_ = 0;
  }
  windowRef_.SetReference(nullptr, nullptr);
  if (window != nullptr) window->ForgetInputFilter(this);
}

// Takes the oldest queued event, or waits for one in slices of at most 10 ms. A time-out of 25
// with no input waits about 10, 10 and 5 ms and then returns 4; a time-out of 0 looks at the queue
// once.
int32_t BVSInputFilter::WaitInputEvent(KeyEvent &out, int32_t timeoutMs, BVSContextServices *context) {
  const uint64_t start = SDL_GetTicks();
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> hold(mutex_);
      if (!eventQueue_.empty()) {
        out = eventQueue_.front();
        eventQueue_.pop_front();
        // The signal is reset only when the last event is taken, so it stays set for further
        // waiters while events remain.
        if (eventQueue_.empty()) BSLResetEvent(&queueSignal_);
        return 0;
      }
    }
    int32_t slice = 10;
    // Only -1 waits without limit: any other negative time-out has already run out.
    if (timeoutMs != -1) {
      const int64_t elapsed = static_cast<int64_t>(SDL_GetTicks() - start);
      if (elapsed >= timeoutMs) return 4;
      slice = static_cast<int32_t>(std::min<int64_t>(timeoutMs - elapsed, 10));
    }
    int32_t code = 0;
    if (context != nullptr) {
      code = context->WaitForObject(&queueSignal_, slice, BVSContextServices::kWaitAbortable);
    } else {
      BSLSyncObject *objects[1] = {&queueSignal_};
      const uint32_t result = BSLWaitForMultipleObjects(1, objects, false, static_cast<uint32_t>(slice));
      code = result == kBSLWaitTimeout ? 4 : result == 0 ? 0 : 1;
    }
    // A signalled wait (0) and an expired slice (4) both go round again: the queue decides, as
    // another waiter may have taken the event. Any other code ends the wait.
    if (code != 0 && code != 4) return code;
  }
}

// Setting a limit, even the same one, discards the waiting events.
int32_t BVSInputFilter::SetQueueLimit(int64_t limit) {
  if (limit < 0 || limit > kMaxQueueLimit) return 3;
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  queueLimit_ = static_cast<int32_t>(limit);
  eventQueue_.clear();
  BSLResetEvent(&queueSignal_);
  return 0;
}

int32_t BVSInputFilter::SetKeyAssign(const KeyEvent &input, const KeyEvent &output) {
  if (!input.IsValid() || !output.IsValid()) return 3;
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  keyAssign_[input] = output;
  return 0;
}

// Fills in the analog position of a captured joystick, or zeros. Where x or y lies within the
// threshold, the direction buttons replace it.
int32_t BVSInputFilter::GetStickPosition(int32_t joystick, double position[3]) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (joystick < 0 || joystick >= joystickCount_) return 1;
  const bool captured = (capturedJoysticks_ & (1u << joystick)) != 0;
  for (int i = 0; i < 3; ++i) position[i] = captured ? stickState_[joystick][i] : 0.0;
  auto pushing = [&](int key) { return (joyButtons_[joystick][key] & 0x80000000u) != 0 ? 1.0 : 0.0; };
  // With x at 0.005, a threshold of 0.01 and button 3 held, x becomes 1.0. Buttons 2 and 3 held
  // together cancel to 0. The third axis has no button substitute.
  if (std::fabs(position[0]) <= joystickThreshold_) position[0] = pushing(3) - pushing(2);
  if (std::fabs(position[1]) <= joystickThreshold_) position[1] = pushing(1) - pushing(0);
  return 0;
}

void BVSInputFilter::AdoptDocument(KeyMap &keys, uint32_t flags, int32_t joystickCount, double threshold) {
  // Comes before the lock because Close calls the window. Adopting a document therefore also
  // detaches the filter.
  Close();
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  keyAssign_.swap(keys);
  filterFlags_ = flags;
  joystickCount_ = joystickCount;
  joystickThreshold_ = threshold;
  // Pushes and counts made under the old assignments mean nothing under the new ones.
  std::memset(joyButtons_, 0, sizeof joyButtons_);
}

uint32_t BVSInputFilter::GetFilterFlags() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return filterFlags_;
}

int32_t BVSInputFilter::GetJoystickCount() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return joystickCount_;
}

double BVSInputFilter::GetJoystickThreshold() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return joystickThreshold_;
}

uint32_t BVSInputFilter::GetButtonWord(int32_t joystick, int32_t key) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (joystick < 0 || joystick >= kJoysticks || key < 0 || key >= kJoyButtons) return 0;
  return joyButtons_[joystick][key];
}

BVSInputFilter::KeyMap BVSInputFilter::GetKeyMap() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return keyAssign_;
}

size_t BVSInputFilter::GetQueuedCount() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return eventQueue_.size();
}

uint32_t BVSInputFilter::GetOpenMode() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return openMode_;
}

InputFilterWindow *BVSInputFilter::GetWindow() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return window_;
}

const wchar_t *BVSInputFilter::GetTypeName() const { return L"InputFilter"; }

BVSObject *BVSInputFilter::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  return std::wcscmp(name, L"InputFilter") == 0 || std::wcscmp(name, GetTypeName()) == 0 ? this : nullptr;
}

// The copy carries only what the document holds: assignments, flags, joystick count and threshold.
// It starts without a window, queued events or a queue limit.
BVSObject *BVSInputFilter::Duplicate() {
  auto *copy = new (std::nothrow) BVSInputFilter();
  if (copy == nullptr) return nullptr;
  EDescription document;
  WriteDescription(document);
  copy->ApplyDescription(document);
  return copy;
}

const char *BVSInputFilter::Assign(BVSContextServices *context, BVSObject *source) {
  auto *other = BSLCast<BVSInputFilter>(FollowReferences(source));
  if (other == nullptr) return "InputFilter assignment requires an InputFilter";
  // Assigning to itself is a no-op, which keeps the window attached; the ApplyDescription path
  // would close it. The two filters are locked one after the other, not together.
  if (other != this) {
    EDescription document;
    other->WriteDescription(document);
    if (const int32_t code = ApplyDescription(document)) return BVSContext::ResultCode(code);
    if (context != nullptr) context->ReleaseTemporary(source);
  }
  return nullptr;
}

const char *BVSInputFilter::UnaryOperation(BVSContextServices *, uint32_t) {
  return "InputFilter has no unary operator";
}

const char *BVSInputFilter::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return "InputFilter has no arithmetic operator";
}

const char *BVSInputFilter::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "InputFilter has no value comparison";
}

void BVSInputFilter::LinkChildren() {
  if (BVSObject *held = windowRef_.GetHeld()) {
    held->LinkChildren();
    held->SetParent(&windowRef_, -1);
  }
  windowRef_.SetParent(this, -1);
}

// Lets go of the window as Close does, with the callback outside the lock, but leaves openMode_ as
// it was.
void BVSInputFilter::NotifyReferences(BVSContextServices *context) {
  InputFilterWindow *window = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    window = window_;
    window_ = nullptr;
    capturedJoysticks_ = 0;
  }
  if (window != nullptr) window->ForgetInputFilter(this);
  windowRef_.NotifyReferences(context);
  BVSObject::NotifyReferences(context);
}

const char *BVSInputFilter::ResolveLoadedReferences(BVSContextServices *context) {
  if (const char *failure = windowRef_.ResolveLoadedReferences(context)) return failure;
  const InputFilterWindowResolver resolver = g_filterWindowResolver.load();
  BVSObject *target = FollowReferences(windowRef_.GetTarget());
  InputFilterWindow *window = resolver != nullptr && target != nullptr ? resolver(target) : nullptr;
  // The mode is read before Open, since Open starts with Close and that sets it to 0. Without a
  // window or a stored mode the filter simply stays unattached.
  const uint32_t mode = GetOpenMode();
  if (window != nullptr && mode != 0) Open(window, mode == 2);
  return nullptr;
}

// Writes the window reference, then the open mode, text length, document text and queue limit,
// each number in 4 bytes. Deserialize reads the same order, so the two must change together.
const char *BVSInputFilter::Serialize(BSLFileObject *file, BVSContextServices *context) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (const char *failure = windowRef_.Serialize(file, context)) return failure;
  EDescription document;
  WriteDescription(document);
  EMemoryFile text;
  if (text.SetBufferLength(256) != 0) return BVSContext::ResultCode(1);
  for (uint32_t i = 0; i < document.GetChildren().GetLength(); ++i) {
    document.GetChildren().GetAt(i)->WriteXML(&text, 0, 2, 1);
  }
  const uint32_t length = static_cast<uint32_t>(text.GetLength());
  std::vector<uint8_t> bytes(length);
  text.Seek(0, 0);
  if (length != 0 && text.Read(bytes.data(), length) != length) return BVSContext::ResultCode(1);
  const uint32_t mode = openMode_, limit = static_cast<uint32_t>(queueLimit_);
  if (file->Write(&mode, 4) != 4 || file->Write(&length, 4) != 4 ||
      (length != 0 && file->Write(bytes.data(), length) != length) || file->Write(&limit, 4) != 4) {
    return BVSContext::ResultCode(1);
  }
  // Empties the live queue: waiting events are not part of the saved state.
  const int32_t code = SetQueueLimit(queueLimit_);
  return code == 0 ? nullptr : BVSContext::ResultCode(code);
}

const char *BVSInputFilter::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  Close();
  if (const char *failure = windowRef_.Deserialize(file, context)) return failure;
  uint32_t mode = 0, length = 0, limit = 0;
  if (file->Read(&mode, 4) != 4 || file->Read(&length, 4) != 4) return BVSContext::ResultCode(1);
  if (length > kFilterTextLimit) return BVSContext::ResultCode(1);
  std::vector<char> text(length);
  if (length != 0 && file->Read(text.data(), length) != length) return BVSContext::ResultCode(1);
  if (file->Read(&limit, 4) != 4) return BVSContext::ResultCode(1);
  EStreamBuffer buffer;
  if (length != 0) buffer.Write(text.data(), length);
  EDescription document;
  const std::uintptr_t loaded = EDescription::EStreamXMLString::LoadXML(&document, &buffer, 0, 0);
  if (const char *message = EDescription::EStreamXMLString::ResultMessage(loaded)) return message;
  if (loaded != EDescription::EStreamXMLString::kLoadOK) return BVSContext::ResultCode(1);
  // A scratch filter checks the document. Applying it to this one directly would run Close and
  // clear the window reference just read.
  BVSInputFilter scratch;
  if (const int32_t code = scratch.ApplyDescription(document)) return BVSContext::ResultCode(code);
  {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    KeyMap keys = scratch.GetKeyMap();
    keyAssign_.swap(keys);
    filterFlags_ = scratch.GetFilterFlags();
    joystickCount_ = scratch.GetJoystickCount();
    joystickThreshold_ = scratch.GetJoystickThreshold();
    // Only records the mode, with unknown values becoming 0; the window is attached later by
    // ResolveLoadedReferences.
    openMode_ = mode > 2 ? 0 : mode;
  }
  const int32_t code = SetQueueLimit(static_cast<int32_t>(limit));
  return code == 0 ? nullptr : BVSContext::ResultCode(code);
}

void BVSInputFilter::Recycle(BVSContextServices *) { Close(); }
