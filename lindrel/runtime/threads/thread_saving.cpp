// Saving and loading a thread with the saved game: a 12-byte header (run state, suspend
// count, handler-name length in UTF-16 units), the name, the handler reference, the
// context's processor state, its stack and its argument array. A thread saved while running
// is suspended by the save; after a load it is restarted and runs on where it stood.
#include <vector>

#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/files/checked_state_file.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "lindrel/runtime/stack/bvs_stack.h"
#include "lindrel/runtime/threads/bvs_thread.h"

const char BVSThread::kRunningLoad[] = "Cannot load state into a running thread";
const char BVSThread::kNakedStackLoad[] = "Saved naked stack does not resolve to a legacy Buffer";

namespace {

using Ctx = BVSContextServices;
// Deserialize checks the stored length against this before it reads the name; 0x800000 units are
// 16 MiB of UTF-16.
constexpr uint32_t kMaxNameUnits = 0x800000;

const char *Code(int32_t code) { return BVSRuntime::LegacyCodeMessage(code); }

// Lowest byte first, whatever the machine's byte order: 0x12345678 becomes 78 56 34 12.
void PutU32(std::vector<uint8_t> &bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t GetU32(const uint8_t *bytes) {
  // The top byte is made unsigned before the shift, because a value from 0x80 up would otherwise
  // be shifted into the sign bit of an int.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The name as UTF-16LE units; false for a character above U+10FFFF.
bool EncodeName(const EWideString &name, std::vector<uint8_t> &bytes, uint32_t *units) {
  *units = 0;
  // The units are gathered aside, so a refused name leaves `bytes` as it was.
  std::vector<uint8_t> encoded;
  auto put = [&encoded, units](uint32_t unit) {
    encoded.push_back(static_cast<uint8_t>(unit));
    encoded.push_back(static_cast<uint8_t>(unit >> 8));
    ++*units;
  };
  for (uint32_t i = 0; i < name.GetLength(); ++i) {
    const uint32_t c = static_cast<uint32_t>(name.GetText()[i]);
    if (c > 0x10FFFF) return false;
    if (c >= 0x10000) {
      // A character above U+FFFF becomes a surrogate pair and counts as two units. For U+1F600 the
      // rest is 0xF600, whose upper part 0x3D gives 0xD83D and whose lower ten bits 0x200 give
      // 0xDE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  return true;
}

// Detaches the references whose target is object.
void DetachReferrers(BVSObject *object) {
  if (object->GetReferrers() == nullptr) return;
  BVSRuntime::ObjectLinkLock lock;
  // The qualified call runs BVSObject's own version even where the object's class overrides it.
  object->BVSObject::DetachReferences(object);
}

void NotifyElements(BVSArray *array, BVSContextServices *context) {
  // The count is read again on every step: an element may change its container.
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    if (BVSObject *element = array->Elements().GetAt(i)) element->NotifyReferences(context);
  }
}

}  // namespace

void BVSThread::LinkChildren() {
  handlerReference_.SetParent(this, -1);
  handlerReference_.LinkChildren();
  if (!context_) return;
  context_->GetStack()->SetParent(this, 0);
  context_->GetStack()->LinkChildren();
  context_->GetArgumentArray()->SetParent(this, 1);
  context_->GetArgumentArray()->LinkChildren();
}

// The elements are notified first, then the references to the two containers themselves are
// detached. The containers keep their elements; emptying them is left to ReleaseState.
void BVSThread::NotifyReferences(BVSContextServices *context) {
  handlerReference_.NotifyReferences(context);
  if (!context_) return;
  NotifyElements(context_->GetStack(), context);
  NotifyElements(context_->GetArgumentArray(), context);
  DetachReferrers(context_->GetStack());
  DetachReferrers(context_->GetArgumentArray());
}

// The order of the parts is the file format: Deserialize reads them back in the same sequence. The
// handler reference is written with the caller's context, the stack and the arguments with the
// thread's own.
const char *BVSThread::Serialize(BSLFileObject *file, BVSContextServices *context) {
  if (!context_) return Code(1);
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(context_->GetExecutionState()));
  PutU32(header, static_cast<uint32_t>(suspendCount_.load()));
  // Holds the place of the name length, which is known only after encoding. EncodeName appends the
  // name behind these twelve bytes, and the count is then patched in at offset 8, so header and
  // name go out in one write.
  PutU32(header, 0);
  uint32_t units = 0;
  if (!EncodeName(GetHandlerName(), header, &units)) return Code(1);
  for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<uint8_t>(units >> (8 * i));
  KestrinVantleLegacy::CheckedStateFile out(file);
  // The result is not looked at here; a failed write is reported through Failed() at the end.
  out.Write(header.data(), header.size());
  if (const char *message = handlerReference_.Serialize(&out, context)) return message;
  if (const char *message = context_->WriteProcessorState(&out)) return message;
  if (const char *message = context_->GetStack()->Serialize(&out, context_.get())) return message;
  if (const char *message = context_->GetArgumentArray()->Serialize(&out, context_.get())) {
    return message;
  }
  return out.Failed() ? Code(1) : nullptr;
}

void BVSThread::ClearSavedHeader() {
  loadPending_ = false;
  savedState_ = savedSuspendCount_ = savedNameLength_ = 0;
}

// Lets go of everything the context holds: handler, stack, arguments, their templates and
// the return value; the context ends finished.
void BVSThread::ReleaseState() {
  BVSContextServices *context = context_.get();
  handlerReference_.NotifyReferences(context);
  handlerReference_.SetReference(nullptr, context);
  if (!context) return;
  // Has to come before the arrays are emptied below, since it visits their elements.
  NotifyReferences(context);
  for (BVSArray *array : {static_cast<BVSArray *>(context->GetStack()),
                          context->GetArgumentArray()}) {
    if (BVSObject *elementTemplate = array->GetTemplate()) {
      elementTemplate->NotifyReferences(context);
      array->SetTemplate(nullptr);
    }
    array->SetDeclaredSize(BVSArray::kUnbounded);
  }
  context->GetStack()->Clear();
  context->GetArgumentArray()->DeleteElements();
  context->ReleaseReturnValue();
  context->ReleaseContext();
  context->SetBaseExecutionState(Ctx::kFinished);
}

// Also used to clean up after a failed load. The thread mutex covers only the stop flag and the
// suspend count and is free again before ReleaseState notifies other objects.
void BVSThread::ResetForLoad() {
  ClearSavedHeader();
  {
    std::lock_guard<std::recursive_mutex> lock(threadMutex_);
    stopRequested_ = false;
    suspendCount_.exchange(0);
  }
  ReleaseState();
}

// First of three steps: this reads the data and marks the load as pending, ResolveLoadedReferences
// then connects the references and sets the saved state, and RestartAfterLoad starts the host
// thread. The two early returns, for a running thread or a missing context, leave the thread
// untouched.
const char *BVSThread::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  if (IsRunning()) return kRunningLoad;
  if (!context_) return Code(1);
  loadPending_ = false;
  // A refused header resets the thread as any later read failure does: none of its earlier
  // state may survive a load that did not take.
  const auto refuse = [this](int32_t code) {
    ResetForLoad();
    return Code(code);
  };
  uint8_t header[12];
  if (file->Read(header, sizeof header) != sizeof header) return refuse(1);
  const uint32_t state = GetU32(header), suspendCount = GetU32(header + 4),
                 units = GetU32(header + 8);
  // The value is unsigned, so a stored -1 reads as 0xFFFFFFFF and is refused as well.
  if (state > 4) return refuse(3);
  EWideString name;
  if (units > kMaxNameUnits || !file->ReadWideStringUnits(units, name)) return refuse(1);

  ResetForLoad();
  const char *failure = handlerReference_.Deserialize(file, context);
  const char *processor = failure == nullptr ? context_->ReadProcessorState(file) : nullptr;
  // Whatever state the processor data brought along, the context stays finished until its
  // references are resolved. This is done after a failed read too, which is why that failure is
  // kept aside in `processor` first.
  context_->SetExecutionState(Ctx::kFinished);
  if (failure == nullptr) failure = processor;
  if (failure == nullptr) failure = context_->GetStack()->Deserialize(file, context_.get());
  if (failure == nullptr) failure = context_->GetArgumentArray()->Deserialize(file, context_.get());
  if (failure != nullptr) {
    ResetForLoad();
    return failure;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(threadMutex_);
    handlerName_ = name;
  }
  savedState_ = static_cast<int32_t>(state);
  savedSuspendCount_ = static_cast<int32_t>(suspendCount);
  savedNameLength_ = static_cast<int32_t>(units);
  suspendCount_.exchange(static_cast<int32_t>(suspendCount));
  loadPending_ = true;
  return nullptr;
}

const char *BVSThread::ResolveLoadedReferences(BVSContextServices *context) {
  const char *failure = handlerReference_.ResolveLoadedReferences(context);
  if (failure == nullptr && context_) {
    failure = context_->GetStack()->ResolveLoadedReferences(context_.get());
    if (failure == nullptr) {
      failure = context_->GetArgumentArray()->ResolveLoadedReferences(context_.get());
    }
    BVSObject *value = context_->GetReturnValue();
    if (failure == nullptr && value != nullptr) {
      failure = value->ResolveLoadedReferences(context_.get());
    }
  }
  if (failure == nullptr && loadPending_) {
    // The upper 32 bits are the number of the image object, so 0x0000000500000000 asks for object
    // 5; a handle of 0 means that there is no naked stack to restore. The object must be a Buffer,
    // or the load fails.
    if (const uint64_t handle = context_->GetSavedNakedStackHandle(); handle != 0) {
      if (context_->GetImage() == nullptr) {
        failure = Code(3);
      } else {
        BVSMovena2::Object *object =
            context_->GetImageObject(static_cast<uint32_t>(handle >> 32));
        auto *buffer = object != nullptr ? static_cast<BVSBuffer *>(
                                               object->DynamicCast(BSL_RUNTIME_CLASS(BVSBuffer)))
                                         : nullptr;
        if (buffer == nullptr) {
          failure = kNakedStackLoad;
        } else {
          context_->SetNakedStack(buffer);
        }
      }
    }
    if (failure == nullptr) {
      context_->ResetWaitEvent();
      std::lock_guard<std::recursive_mutex> lock(threadMutex_);
      // Only now, with all references resolved, does the saved state take effect. loadPending_
      // stays set, because RestartAfterLoad needs it.
      context_->SetBaseExecutionState(AdjustedState(savedState_));
      return nullptr;
    }
  }
  if (failure == nullptr) return nullptr;
  ClearSavedHeader();
  // A running thread keeps its contents: releasing them would take the stack away from under its
  // body.
  if (IsRunning()) return failure;
  suspendCount_.exchange(0);
  ReleaseState();
  return failure;
}

void BVSThread::RestartAfterLoad(BVSContextServices *) {
  saveWaiting_ = false;
  if (!loadPending_ || savedState_ == Ctx::kFinished) return;
  loadPending_ = false;
  if (!IsRunning()) {
    // An ended host thread may still have its done event, and StartHost refuses while one exists;
    // joining frees it.
    host_.JoinHost();
    // A save may name any number of running threads: the restarts keep the live limit.
    StartHostWithinLimit();
  }
  Resume();
}
