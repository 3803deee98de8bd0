// Saving and loading a reference: a reference that does not hold its target records the
// target's storage class and the path of element indices from that root; after the whole
// state is read it walks the path again. Also the reference's dump text.
#include <cstdio>
#include <string>

#include "base/bsl_file_object.h"
#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "system/platform/port_log.h"

namespace {

const char kNotFound[] = "参照先オブジェクトが見つかりません。";
// Parent walks stop here; deeper nesting only arises from corrupted links.
constexpr int kParentLimit = 1 << 20;

// The values a walk can start from. 0 is left out because Serialize writes it for a reference with
// no path to follow, and -1 because it means no root was found.
bool IsRootClass(int32_t storageClass) {
  return storageClass == 1 || storageClass == 3 || storageClass == 4 || storageClass == 6 ||
         storageClass == 7 || storageClass == 8;
}

const char *RootText(int32_t storageClass) {
  switch (storageClass) {
    case 1: return "[stack]";
    case 3: return "[global]";
    case 4: return "[data]";
    case 6: return "[arg]";
    case 7: return "[heap]";
    case 8: return "[shared heap]";
    default: return "";
  }
}

// Joins at most limit indices with commas. With markCut, {3,0,7} and a limit of 2 give "3,0,...".
std::string PathText(const std::vector<int32_t> &path, size_t limit, bool markCut) {
  std::string text;
  const size_t shown = path.size() < limit ? path.size() : limit;
  for (size_t i = 0; i < shown; ++i) {
    if (i != 0) text += ',';
    text += std::to_string(path[i]);
  }
  if (markCut && path.size() > limit) text += ",...";
  return text;
}

// A short read yields 0 instead of a partly filled value.
int32_t ReadInt32(BSLFileObject *file, bool *complete) {
  int32_t value = 0;
  if (file->Read(&value, 4) != 4) {
    *complete = false;
    return 0;
  }
  return value;
}

void WriteText(EStreamBuffer *out, const char *text) {
  out->Write(text, static_cast<uint32_t>(std::char_traits<char>::length(text)));
}

}  // namespace

// Fills path_ with the indices leading from a storage root down to the target and returns that
// root's class. 0 means the reference points at nothing, and -1 means the topmost parent is no
// root of this context, which is also the result for a null context.
int32_t BVSReference::FindStorageRoot(BVSContextServices *context) {
  path_.clear();
  BVSObject *current = target_;
  if (current == nullptr) {
    if (container_ == nullptr) return 0;
    // The reference names a slot that has no element yet. Its index is stored first and the
    // parents' indices then go in front, so it ends up last, where ResolveLoadedReferences accepts
    // an empty slot.
    path_.push_back(index_);
    current = container_;
  }
  for (int steps = 0; current->GetParent() != nullptr && steps < kParentLimit; ++steps) {
    // The walk climbs from target to root, so each index goes to the front: slot 2 of an array
    // that sits in slot 5 of the root gives {2}, then {5,2}.
    path_.insert(path_.begin(), current->GetIndexInParent());
    current = current->GetParent();
  }
  if (context != nullptr) {
    for (int32_t storageClass : {1, 3, 4, 6, 7, 8}) {
      if (context->GetStorageRoot(storageClass) == current) return storageClass;
    }
  }
  return -1;
}

// Writes four 32-bit values, the path length, the path and then the held object; Deserialize reads
// them in the same order. A path of {5,2} takes 16 + 4 + 8 = 28 bytes ahead of the held object.
// path_ is just working space here and is empty again on return.
const char *BVSReference::Serialize(BSLFileObject *file, BVSContextServices *context) {
  path_.clear();
  int32_t storageClass = 0;
  // A reference that holds its own target needs no path, since the object itself is written below;
  // it keeps class 0 and length 0.
  if (held_ == nullptr || held_ != target_) {
    storageClass = FindStorageRoot(context);
    // Returning before the first write keeps a half-written record out of the file.
    if (storageClass < 0) {
      path_.clear();
      return "記憶クラスにないオブジェクトを参照しています。";
    }
  }
  storageClass_ = storageClass;
  const int32_t head[4] = {memberOffset_, memberCount_, functionOffset_, storageClass_};
  file->Write(head, sizeof head);
  const auto count = static_cast<uint32_t>(path_.size());
  file->Write(&count, 4);
  if (count != 0) file->Write(path_.data(), uint64_t{count} * 4);
  path_.clear();
  return context != nullptr ? context->WriteObject(file, held_)
                            : "オブジェクトの保存に失敗しました。";
}

// Restores the record but does not follow the path, because the objects along it may not have been
// read yet. ResolveLoadedReferences has to run once the whole state is loaded.
const char *BVSReference::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  bool complete = true;
  const int32_t memberOffset = ReadInt32(file, &complete);
  const int32_t memberCount = ReadInt32(file, &complete);
  const int32_t functionOffset = ReadInt32(file, &complete);
  const int32_t storageClass = ReadInt32(file, &complete);
  uint32_t count = 0;
  if (file->Read(&count, 4) != 4) count = 0;
  // The count must fit the bytes that are left before anything is allocated for it.
  const uint64_t length = file->GetLength(), position = file->GetPosition();
  // A position past the end counts as nothing left instead of wrapping to a huge number.
  const uint64_t left = length > position ? length - position : 0;
  // The product is formed in 64 bits: in 32 bits a count of 0x40000001 would wrap to 4 bytes and
  // pass the test.
  if (uint64_t{count} * 4 > left) return "データの読み込みに失敗しました。";
  std::vector<int32_t> path(count);
  if (count != 0 && file->Read(path.data(), uint64_t{count} * 4) != uint64_t{count} * 4) {
    return "データの読み込みに失敗しました。";
  }
  // Drops the old link and sets the new offsets before the loaded fields are put in place.
  SetReference(nullptr, context, memberOffset, memberCount, functionOffset);
  storageClass_ = storageClass;
  path_ = std::move(path);
  if (context == nullptr) return "オブジェクトの読み込みに失敗しました。";
  BVSObject *object = nullptr;
  const char *message = context->ReadObject(file, &object);
  if (message != nullptr) return message;
  held_ = target_ = object;  // linked by ResolveLoadedReferences
  return nullptr;
}

// Logs the failed walk, empties the reference and returns the text for the caller. failedStep
// counts positions in path_, while the logged steps count from 0; for classes 7 and 8 the walk
// begins at position 1, so step 0 there belongs to path index 1.
const char *BVSReference::FailResolve(BVSContextServices *context, int32_t failedStep,
                                      const char *reason, const std::vector<ResolveStep> &steps) {
  const int32_t slot = context != nullptr ? context->ObjectStackIndex(this) : -1;
  const std::string path = PathText(path_, kLoggedPathIndices, true);
  kestrin::platform::sdl::LogMessage(
      4, "KestrinVantle",
      "Primary reference missing ref=%p mode=%d own=%p dimensions=%u path=[%s] failedStep=%d "
      "reason=%s directStackSlot=%d cast=%d/%d/%d",
      static_cast<void *>(this), storageClass_, static_cast<void *>(held_),
      static_cast<unsigned>(path_.size()), path.c_str(), failedStep, reason, slot, memberOffset_,
      memberCount_, functionOffset_);
  for (size_t i = 0; i < steps.size(); ++i) {
    const ResolveStep &step = steps[i];
    const wchar_t *parentType = step.parent != nullptr ? step.parent->GetTypeName() : nullptr;
    const wchar_t *targetType = step.target != nullptr ? step.target->GetTypeName() : nullptr;
    kestrin::platform::sdl::LogMessage(
        4, "KestrinVantle",
        "Primary reference step=%zu parent=%p type=%ls slot=%d target=%p targetType=%ls", i,
        static_cast<void *>(step.parent), parentType != nullptr ? parentType : L"<null>",
        step.index, static_cast<void *>(step.target),
        targetType != nullptr ? targetType : L"<null>");
  }
  target_ = nullptr;
  container_ = nullptr;
  index_ = 0;
  return kNotFound;
}

// Turns the loaded record into live links. A held object is linked directly and passes the call on
// to its own contents; otherwise the path is walked from its storage root. A successful walk
// clears path_, so a repeated call returns early when a target is set.
const char *BVSReference::ResolveLoadedReferences(BVSContextServices *context) {
  if (storageClass_ == 1 && !path_.empty()) {
    kestrin::platform::sdl::LogMessage(2, "KestrinVantle",
                                       "Primary reference pending ref=%p own=%p path=[%s]",
                                       static_cast<void *>(this), static_cast<void *>(held_),
                                       PathText(path_, 24, false).c_str());
  }
  if (held_ != nullptr) {
    bool linked = false;
    // Searches the held object's list of referrers first, so that a second call does not link this
    // reference twice.
    for (BVSReference *r = held_->referrers_; r != nullptr && !linked; r = r->next_) {
      linked = r == this;
    }
    if (!linked) {
      target_ = held_;
      LinkTo(held_);
    }
    return held_->ResolveLoadedReferences(context);
  }
  if (target_ != nullptr && path_.empty()) return nullptr;
  SetReference(nullptr, context, memberOffset_, memberCount_, functionOffset_);
  const int32_t storageClass = storageClass_;
  if (storageClass == 0) {
    path_.clear();
    return nullptr;
  }
  if (!IsRootClass(storageClass)) return "不正な記憶クラスです。";

  BVSObject *current = nullptr;
  size_t first = 0;
  // For classes 7 and 8 the first index selects the heap entry, and the remaining indices descend
  // from there. An empty path selects entry 0.
  if (storageClass == 7 || storageClass == 8) {
    const uint32_t entry = path_.empty() ? 0 : static_cast<uint32_t>(path_[0]);
    BVSMovena2::Object *machineObject =
        context != nullptr ? context->GetHeapEntry(storageClass, entry) : nullptr;
    // The heaps hold machine objects too: only a script value can be a target.
    current = machineObject != nullptr
                  ? static_cast<BVSObject *>(machineObject->DynamicCast(BSL_RUNTIME_CLASS(BVSObject)))
                  : nullptr;
    first = 1;
    // A missing heap entry with nothing below it leaves the reference empty without an error. With
    // deeper indices the loop reports it, since there is no object to descend from.
    if (current == nullptr && path_.size() <= 1) {
      path_.clear();
      return nullptr;
    }
  } else {
    current = context != nullptr ? context->GetStorageRoot(storageClass) : nullptr;
  }

  std::vector<ResolveStep> steps;
  BVSObject *container = nullptr;
  int32_t index = 0;
  BVSObject *found = current;
  for (size_t i = first; i < path_.size(); ++i) {
    if (current == nullptr) {
      return FailResolve(context, static_cast<int32_t>(i), "missing-base-or-parent", steps);
    }
    container = current;
    index = path_[i];
    // Under a reference, index -1 stands for the object it holds, which is taken from held_
    // directly.
    BVSObject *next = current->GetKind() == BVSKind::kReference && index == -1
                          ? static_cast<BVSReference *>(current)->held_
                          : current->GetElementAt(index);
    steps.push_back({current, next, index});
    if (next == nullptr) {
      // An empty slot is accepted at the end of the path: container and index are remembered, as
      // FindStorageRoot expects them. For {5,2}, a missing element 2 ends here, but a missing
      // element 5 is a failure.
      if (i + 1 == path_.size()) {
        path_.clear();
        container_ = container;
        index_ = index;
        return nullptr;
      }
      return FailResolve(context, static_cast<int32_t>(i), "missing-intermediate-target", steps);
    }
    current = next;
    found = next;
  }
  if (storageClass == 1) {
    kestrin::platform::sdl::LogMessage(
        2, "KestrinVantle",
        "Primary reference resolved ref=%p target=%p parent=%p slot=%d dimensions=%u",
        static_cast<void *>(this), static_cast<void *>(found), static_cast<void *>(container),
        index, static_cast<unsigned>(path_.size()));
  }
  path_.clear();
  // Pointing through SetReference keeps chains collapsed and never closes a cycle.
  if (found != nullptr) {
    SetReference(found, context, memberOffset_, memberCount_, functionOffset_, container, index);
  }
  return nullptr;
}

// A held target is dumped with its contents. One that lives elsewhere is given by its location
// alone, such as "[global][5][2]", so the dump does not descend into it.
const char *BVSReference::DumpObject(EStreamBuffer *out, uint32_t level,
                                     BVSContextServices *context) {
  if (target_ == nullptr) {
    WriteText(out, "<null>");
    return nullptr;
  }
  const wchar_t *typeName = target_->GetTypeName();
  if (held_ != nullptr && held_ == target_) {
    EString name(typeName != nullptr ? typeName : L"", -1);
    WriteText(out, "Type = ");
    out->Write(name.GetText(), name.GetLength());
    WriteText(out, " : ");
    return held_->DumpObject(out, level, context);
  }
  const int32_t storageClass = FindStorageRoot(context);
  if (storageClass > 0) {
    storageClass_ = storageClass;
    std::string text = RootText(storageClass);
    for (int32_t index : path_) text += "[" + std::to_string(index) + "]";
    WriteText(out, text.c_str());
  } else {
    // No storage root was found, so there is no location to print and the type name has to do.
    EString name(typeName != nullptr ? typeName : L"", -1);
    WriteText(out, "Type = ");
    out->Write(name.GetText(), name.GetLength());
  }
  path_.clear();
  return nullptr;
}
