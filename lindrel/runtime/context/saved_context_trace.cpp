// Restore diagnostics: when the restored stack holds a frame of the game's "UISave" function,
// each stage of a load logs the frames and the objects around it, so a save menu that comes
// back broken can be traced to the reference that lost its target.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "system/platform/port_log.h"

namespace {

const char kLogTag[] = "KestrinVantle";
constexpr int kReferenceSteps = 32;
constexpr int kOwnerSteps = 24;
// These caps bound only the listing: the search for a save frame in TraceRestore looks at every
// block, so a save frame at index 70 turns the trace on without being listed itself.
constexpr uint32_t kTracedFrames = 64;
constexpr uint32_t kTracedObjects = 1024;

// Matches any name that contains the text, while the scan of stack objects further down wants a
// type name equal to it.
bool NamesSaveFrame(const wchar_t *name) { return name != nullptr && std::wcsstr(name, L"UISave") != nullptr; }

// The object behind up to 32 references.
BVSObject *Entity(BVSObject *object) {
  // The step limit ends the walk on references that form a circle; the result is then still a
  // reference. A reference without a target gives null.
  for (int step = 0; step < kReferenceSteps && object != nullptr && object->GetKind() == BVSKind::kReference;
       ++step) {
    auto *reference = BSLCast<BVSReference>(object);
    if (reference == nullptr) break;
    object = reference->GetTarget();
  }
  return object;
}

}  // namespace

// The stage must not be null, since it goes straight into strcmp. The load-complete line is logged
// before the search for a save frame, so it appears for loads that hold none.
void BVSContext::TraceRestore(const char *stage) {
  if (std::strcmp(stage, "load-complete") == 0) {
    kestrin::platform::sdl::LogMessage(2, kLogTag, "%s", "Legacy context load complete");
  }
  bool saveFrame = false;
  for (uint32_t i = 0; i < objectStack.GetBlockCount() && !saveFrame; ++i) {
    const BVSStack::EStackBlock *block = objectStack.GetBlock(i);
    saveFrame = block != nullptr && NamesSaveFrame(block->name);
  }
  if (!saveFrame) return;

  const BVSStack::EStackBlock *current = objectStack.GetCurrentBlock();
  kestrin::platform::sdl::LogMessage(
      2, kLogTag, "Primary restore %s ip=%08x stack=%u blocks=%u arg=%u current=%p bound=%u", stage, ip,
      objectStack.GetCount(), objectStack.GetBlockCount(), arguments.GetCount(),
      static_cast<const void *>(current), current != nullptr ? current->base : 0u);
  // Slots -1 and -2 mark the result object and the first argument, which have no stack position.
  // The slot is printed unsigned, so in a 64-bit build -1 shows as 18446744073709551615.
  TraceRestoreSlot(stage, -1, resultObject);
  if (arguments.GetCount() != 0) TraceRestoreSlot(stage, -2, arguments.Elements().items[0]);

  for (uint32_t i = 0; i < objectStack.GetBlockCount() && i < kTracedFrames; ++i) {
    BVSStack::EStackBlock *block = objectStack.GetBlock(i);
    // The current block is listed whatever its name, so the log also shows where execution will
    // resume.
    if (block == nullptr || (!NamesSaveFrame(block->name) && block != current)) continue;
    const wchar_t *first = block->GetLength() != 0 ? block->GetAt(0) : nullptr;
    kestrin::platform::sdl::LogMessage(
        2, kLogTag, "Primary restore frame=%zu name=%ls bound=%u vars=%u flags=%u first=%ls",
        static_cast<size_t>(i), block->name != nullptr ? block->name : L"", block->base, block->count,
        block->flags, first != nullptr ? first : L"<none>");
    TraceRestoreSlot(stage, block->base, objectStack.Elements().GetAt(block->base));
  }

  // Finds save objects that lie anywhere on the stack, not just at a listed frame's base.
  for (uint32_t i = 0; i < objectStack.GetCount() && i < kTracedObjects; ++i) {
    BVSObject *entity = Entity(objectStack.Elements().items[i]);
    const wchar_t *type = entity != nullptr ? entity->GetTypeName() : nullptr;
    if (type != nullptr && std::wcscmp(type, L"UISave") == 0) {
      // Passes the stack's own item rather than the entity found, so that the fields of the
      // reference leading to it are logged too.
      TraceRestoreSlot(stage, static_cast<intptr_t>(i), objectStack.Elements().items[i]);
    }
  }
}

// Accepts a null object: each value derived from it then falls back to null, zero, -1 or a
// placeholder text.
void BVSContext::TraceRestoreSlot(const char *stage, intptr_t slot, BVSObject *object) {
  BVSObject *entity = Entity(object);
  const wchar_t *type = entity != nullptr ? entity->GetTypeName() : nullptr;
  auto *reference = object != nullptr && object->GetKind() == BVSKind::kReference
                        ? BSLCast<BVSReference>(object)
                        : nullptr;

  // The owner chain from the entity up, and the root it ends in.
  std::string chain;
  // Each step appends the index within the parent, innermost first: "/3/0" is item 3 of an object
  // that is itself item 0 of the root.
  BVSObject *root = entity;
  for (int step = 0; step < kOwnerSteps && root != nullptr && root->GetParent() != nullptr; ++step) {
    chain += "/" + std::to_string(root->GetIndexInParent());
    root = root->GetParent();
  }
  // Stays "unindexed" when there is no entity, or when the walk ends, at its top or at the step
  // limit, on something other than the four containers tested below.
  const char *owner = "unindexed";
  if (root != nullptr) {
    if (root == &objectStack) {
      owner = "stack";
    } else if (root == &arguments) {
      owner = "arg";
    } else if (image != nullptr && root == &image->GetWorkingGlobals()) {
      owner = "global";
    } else if (image != nullptr && root == &image->GetWorkingShared()) {
      owner = "static";
    }
  }

  // Here ref is the reference's target and own is what it holds; for an object that is no
  // reference both are null and parentIndex is -1.
  kestrin::platform::sdl::LogMessage(
      2, kLogTag,
      "Primary restore %s slot=%zu obj=%p ref=%p own=%p entity=%p type=%ls parentRef=%p "
      "parentIndex=%d owner=%s%s cast=%d/%d/%d",
      stage, static_cast<size_t>(slot), static_cast<void *>(object),
      reference != nullptr ? static_cast<void *>(reference->GetTarget()) : nullptr,
      reference != nullptr ? static_cast<void *>(reference->GetHeld()) : nullptr,
      static_cast<void *>(entity), type != nullptr ? type : L"<null>",
      reference != nullptr ? static_cast<void *>(reference->GetContainer()) : nullptr,
      reference != nullptr ? reference->GetIndex() : -1, owner, chain.c_str(),
      reference != nullptr ? reference->GetMemberOffset() : 0,
      reference != nullptr ? reference->GetMemberCount() : 0,
      reference != nullptr ? reference->GetFunctionOffset() : 0);
}
