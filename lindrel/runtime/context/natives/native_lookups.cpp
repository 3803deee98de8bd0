// Calls by name and by native index: script functions, system natives, the built-in plug-in
// table and the exports of environment modules, which are converted for but never called.
#include <cstring>
#include <string>
#include <vector>

#include "base/code_conversion.h"
#include "lindrel/runtime/context/context_text.h"
#include "base/e_string.h"
#include "lindrel/runtime/context/natives/native_call_gates.h"
#include "lindrel/runtime/context/natives/plugin_functions.h"
#include "lindrel/runtime/context/natives/system_native_table.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "vm/environment/environment_vm.h"

namespace BVSNatives {

const char kExternalCallFailed[] = "外部 API 呼び出しで例外エラーが発生しました。";
const char kInvalidNativeCall[] = "ネイティブ関数の呼び出しが不正です";
const char kNativeNotFound[] = "ネイティブ関数が見つかりません";

namespace {

// Names are looked up as 8-bit (Shift-JIS) text.
EString NarrowName(const wchar_t *name) { return EString(name != nullptr ? name : L""); }

}  // namespace

}  // namespace BVSNatives

using namespace BVSNatives;

const char *BVSContext::NativeLindrelCallGate::Invoke(BVSContext *context, BVSArray &arguments) {
  return (context->*native_)(arguments);
}

const char *BVSContext::NativePluginCallGate::Invoke(BVSContext *context, BVSArray &arguments) {
  return function_(context, &arguments);
}

const char *BVSContext::NativeStdcallCallGate::Invoke(BVSContext *, BVSArray &arguments) {
  // The conversion still runs before the failure is reported, so pointer arguments are locked and
  // unlocked even though no call follows.
  MarshalStdcallArguments(arguments.Elements());
  return kExternalCallFailed;
}

// Takes over the gate in every case: the table keeps it and deletes the one it replaces, or the
// gate is deleted here when the table cannot be lengthened to hold the index.
void BVSContext::SetCallGate(EObjArray<NativeCallGate> &table, uint32_t index,
                             NativeCallGate *gate) {
  if (index >= table.GetLength() && !table.SetLength(index + 1)) {
    delete gate;
    return;
  }
  delete table.GetAt(index);
  table.SetAt(index, gate);
}

const char *BVSContext::CallNative(uint32_t index) {
  // Indexes name the natives of one image: a context bound anew binds anew.
  if (callGateImage != image) {
    callGates.RemoveAll();
    callGateImage = image;
  }
  // Once an index is bound, its calls go straight to the gate and the name is not looked up again.
  if (NativeCallGate *gate = callGates.GetAt(index)) return gate->Invoke(this, arguments);
  const EWideString *name = image != nullptr ? image->GetImportedNatives().GetAt(index) : nullptr;
  if (name == nullptr || name->GetLength() == 0) return kInvalidNativeCall;
  // The order of the searches settles which function wins when a name occurs in more than one
  // place: system natives, then the built-in plug-in table, then module exports. The call that
  // binds a system native runs it directly, and later calls reach it through the gate. Unlike a
  // call by name, a call by index leaves the argument array as the native left it.
  if (const SystemNative native = SystemNativeAt(FindSystemNative(name->GetText()))) {
    SetCallGate(callGates, index, new NativeLindrelCallGate(native));
    return (this->*native)(arguments);
  }
  if (void *function = FindPluginFunction(name->GetText())) {
    auto *gate = new NativePluginCallGate(reinterpret_cast<PluginFunction>(function));
    SetCallGate(callGates, index, gate);
    return gate->Invoke(this, arguments);
  }
  const EString narrow = NarrowName(name->GetText());
  if (void *external = FindPluginSymbol(image, narrow.GetText())) {
    auto *gate = new NativeStdcallCallGate(external);
    SetCallGate(callGates, index, gate);
    return gate->Invoke(this, arguments);
  }
  // A failed search binds nothing, so the next call with this index searches again.
  return kNativeNotFound;
}

// Searches the built-in table for the name exactly as given, whereas FindPluginFunction searches
// the same table with a prefix added.
void *BVSContext::FindProgramFunction(const wchar_t *name) {
  return FindBuiltInPluginFunction(NarrowName(name).GetText());
}

void *BVSContext::FindPluginFunction(const wchar_t *name) {
  // The prefix is put on here, so callers pass the bare name: "Open" is looked up as "bvs_Open".
  const EString full = EString::ConcatPrefix("bvs_", NarrowName(name));
  return FindBuiltInPluginFunction(full.GetText());
}

void *BVSContext::FindPluginSymbol(BVSExecutionImage *image, const char *name) {
  BVSMovena2::EnvironmentVM *environment = image != nullptr ? image->GetEnvironmentVM() : nullptr;
  if (environment == nullptr || name == nullptr) return nullptr;
  // Modules come in list order; one without a description stands for one never loaded.
  for (const BVSMovena2::PluginModuleEntry &module : environment->GetPluginModules()) {
    if (module.description == nullptr) continue;
    for (const BVSMovena2::PluginModuleExport &entry : module.exports) {
      // Names must agree byte for byte, including case. The first match ends the search, so an
      // export of the same name in a later module is not reached.
      if (entry.name != nullptr && std::strcmp(entry.name, name) == 0) return entry.address;
    }
  }
  return nullptr;
}

const char *BVSContext::CallNativeByName(const wchar_t *name, BVSObject *,
                                        uint32_t argumentCount) {
  // The caller has put the call's arguments into the argument array, followed by its own
  // receiver. A script function finds them all there; a native sees only the arguments, and
  // the receiver goes with them once the native has run.
  ObjectList &list = arguments.Elements();
  // Decided before the list is cut, because a script function needs the whole array, receiver
  // included. The plain call by name is also enough when nothing lies beyond the counted
  // arguments.
  const bool scriptFunction = image != nullptr && name != nullptr && image->FindFunction(name) != nullptr;
  if (scriptFunction || argumentCount >= list.count) return CallNativeByName(name);
  // With the array (a, b, receiver) and a count of 2, the receiver is set aside here and the
  // native sees just a and b. The pointers must be saved before the count drops, since the list no
  // longer covers them afterwards.
  std::vector<BVSObject *> after(list.items + argumentCount, list.items + list.count);
  list.count = argumentCount;
  const char *result = CallNativeByName(name);
  // Objects set aside are out of reach of the DeleteElements that follows a native, so they are
  // deleted here, once, whatever the result was.
  for (BVSObject *object : after) delete object;
  return result;
}

// A script function is only entered here, not run: the null result means that execution goes on at
// its entry with the arguments still in the array. Natives run to their end before this returns.
// Script functions are searched first, so one of them hides a native of the same name.
const char *BVSContext::CallNativeByName(const wchar_t *name) {
  if (image != nullptr && name != nullptr) {
    if (const FunctionEntry *function = image->FindFunction(name)) {
      // The push must come before the assignment below, because it saves the position the call
      // came from.
      PushObject(BVSInteger::Create(this, ip, BVSInteger::kFull));
      ip = function->entry.address;
      // Marks the last block of the object stack, the innermost one, as the beginning of the new
      // function's frame.
      if (BVSStack::EStackBlock *innermost = objectStack.GetBlock(objectStack.GetBlockCount() - 1)) {
        innermost->flags |= BVSStack::EStackBlock::kFrameBegins;
      }
      return nullptr;
    }
  }
  if (const SystemNative native = SystemNativeAt(FindSystemNative(name))) {
    const char *result = (this->*native)(arguments);
    // The arguments are used up by the call even when the native reports a failure, so the array
    // is empty for the next one.
    arguments.DeleteElements();
    return result;
  }
  if (void *function = FindPluginFunction(name)) {
    const char *result = reinterpret_cast<PluginFunction>(function)(this, &arguments);
    arguments.DeleteElements();
    return result;
  }
  if (image != nullptr && image->GetEnvironmentVM() != nullptr) {
    const EString narrow = NarrowName(name);
    if (FindPluginSymbol(image, narrow.GetText()) != nullptr) {
      MarshalStdcallArguments(arguments.Elements());
      return kExternalCallFailed;
    }
  }
  const std::string message = "関数 '" + BVSContextText::ToUtf8(name != nullptr ? name : L"") + "' が見つかりません。";
  return SetErrorText(message.c_str());
}

void BVSContext::MarshalStdcallArguments(const ObjectList &list) {
  // The block an external call would receive: 4- and 8-byte values, buffers for texts and
  // copies of integers passed by reference. It is built and dropped; nothing is called.
  std::vector<uint8_t> block;
  // The block holds the addresses of these buffers. Adding another may move the outer vector, but
  // each inner vector keeps its own memory, so addresses already stored stay good.
  std::vector<std::vector<uint8_t>> buffers;
  // Values are packed without padding: an integer, a real and a text, all passed by value, take 4
  // + 8 + 8 = 20 bytes.
  auto add = [&block](const void *value, size_t size) {
    const auto *bytes = static_cast<const uint8_t *>(value);
    block.insert(block.end(), bytes, bytes + size);
  };
  for (uint32_t i = 0; i < list.count; ++i) {
    BVSObject *argument = list.items[i];
    if (argument == nullptr) continue;
    // Must be noted before the reference is followed, since the target itself does not tell how it
    // was passed.
    const bool byReference = argument->GetKind() == BVSKind::kReference;
    BVSObject *target = FollowReferences(argument);
    // A reference that leads nowhere adds nothing to the block, just like an empty slot.
    if (target == nullptr) continue;
    switch (target->GetKind()) {
      case BVSKind::kInteger: {
        const int64_t value = static_cast<BVSInteger *>(target)->GetValue();
        if (byReference) {
          buffers.emplace_back(8);
          std::memcpy(buffers.back().data(), &value, 8);
          const uint8_t *copy = buffers.back().data();
          add(&copy, 8);
        } else {
          // By value only the low 32 bits are passed, so 0x100000005 arrives as 5. By reference
          // the full 64 bits are copied and the address of the copy is passed.
          const auto low = static_cast<uint32_t>(value);
          add(&low, 4);
        }
        break;
      }
      case BVSKind::kReal: {
        auto *real = static_cast<BVSReal *>(target);
        const double value = real->GetValue();
        if (byReference) {
          const void *own = real;
          add(&own, 8);
        } else {
          add(&value, 8);
        }
        break;
      }
      case BVSKind::kString: {
        // Sized from the text itself, with its terminator.
        const wchar_t *text = static_cast<BVSString *>(target)->GetText();
        // The first conversion only measures and the second writes. The buffer is zero-filled and
        // one byte longer than the length given to the converter, so a zero byte remains at the
        // end.
        const uint32_t length = WideToShiftJIS(text, kWholeText, nullptr, 0);
        buffers.emplace_back(length + 1, 0);
        WideToShiftJIS(text, kWholeText, reinterpret_cast<char *>(buffers.back().data()), length);
        const uint8_t *buffer = buffers.back().data();
        add(&buffer, 8);
        break;
      }
      case BVSKind::kPointer: {
        // The address is stored and the memory released at once, which is enough because nothing
        // reads through the block. A lock that yields null still takes up its 8 bytes.
        void *data = target->LockMemory(0, 0, false);
        add(&data, 8);
        if (data != nullptr) target->UnlockMemory(0, 0, data, false);
        break;
      }
      // Other kinds get no place in the block, so the values after them move up.
      default:
        break;
    }
  }
}
