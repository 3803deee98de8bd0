// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// String members and naked-call natives over arbitrary text, indexes and widths: the first
// bytes choose the member and its Integer arguments, the rest is the text (UTF-16 units) that
// serves as the String and as its text argument.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/e_wide_string.h"
#include "lindrel/runtime/strings/string_natives.h"
#include "vm/machine/standard_vm.h"
#include "tests/lindrel/runtime/support/context_double.cpp"

namespace {
ContextDouble *g_context = nullptr;
BVSMovena2::StandardVM *g_machine = nullptr;

EWideString Units(const uint8_t *data, size_t size) {
  EWideString text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const wchar_t c = static_cast<wchar_t>(data[i] | data[i + 1] << 8);
    if (c != 0) text.AppendChar(c);
  }
  return text;
}

int32_t Int(const uint8_t *p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  g_context = new ContextDouble();
  g_machine = new BVSMovena2::StandardVM();
  g_machine->Startup();
  g_context->processor.vm = g_machine;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 10) return 0;
  const uint8_t member = data[0];
  const int32_t a = Int(data + 1), b = Int(data + 5);
  const EWideString text = Units(data + 9, size - 9);
  if (member >= 0x80) {
    // A native on a String in the machine's heap.
    auto *string = new BVSString(text.GetText());
    const uint64_t handle = g_machine->AddObject(string, 7);
    uint64_t arguments[3] = {handle, static_cast<uint64_t>(static_cast<int64_t>(a)),
                             static_cast<uint32_t>(b)};
    const int index = BVSRuntime::kFirstStringNakedCall + member % 9;
    // A locked buffer is as large as the script asks; keep the fuzzer's asks within memory.
    if (index == BVSRuntime::kFirstStringNakedCall + 7) arguments[1] &= 0xFFFFF;
    auto native = reinterpret_cast<BVSMovena2::SystemCallFunction>(BVSRuntime::NakedCallAddress(index));
    if (native != nullptr) native(&g_context->processor, arguments);
    arguments[1] = static_cast<uint32_t>(b);
    BVSRuntime::StringUnlockBuffer(&g_context->processor, arguments);
    g_machine->RemoveObject(handle, &g_context->processor);
    return 0;
  }
  BVSString self(text.GetText());
  self.Stream().SetPosition(static_cast<uint32_t>(a) % (text.GetLength() + 1));
  BVSInteger first(a), second(b);
  BVSString textArgument(text.GetText());
  ObjectList arguments;
  arguments.Add(&self);
  const uint8_t count = data[1] % 4;
  BVSObject *pool[3] = {(data[2] & 1) ? static_cast<BVSObject *>(&textArgument) : &first, &second,
                        &first};
  for (uint8_t i = 0; i < count; ++i) arguments.Add(pool[i]);
  self.InvokeMemberFunction(g_context, member % 42, arguments);
  arguments.Clear();
  while (BVSObject *result = g_context->Pop()) delete result;
  BVSInteger times(a % 8);
  self.BinaryOperation(nullptr, BVSOp::kMultiply, &times);
  return 0;
}
