// What the native-call fuzz targets share: a started machine whose main thread calls the
// natives, the objects, buffers and texts prepared in it, and the slot kinds both read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vm/machine/standard_vm.h"
#include "vm/memory/buffer_object.h"
#include "vm/natives/native_call.h"
#include "vm/threads/thread_object.h"

namespace fuzz {

struct NativeWorld {
  BVSMovena2::StandardVM machine;
  BVSMovena2::ThreadObject *context = nullptr;
  std::vector<uint64_t> objects;
  std::vector<std::pair<uint64_t, uint32_t>> buffers;  // address, size
  std::vector<uint64_t> texts;

  // Starts the machine and makes one object of each class row that is installed.
  template <class Rows>
  void Start(const Rows &rows) {
    machine.Startup();
    context = machine.GetMainThread();
    for (const wchar_t *row : rows) {
      BVSMovena2::ClassNativeFunction make = machine.FindClassNative(row);
      if (make != nullptr) objects.push_back(machine.AddObject(make(context, 0), 0));
    }
  }

  // A buffer object of each length, each also a prepared object.
  template <class Lengths>
  void AddBufferObjects(const Lengths &lengths) {
    for (uint32_t length : lengths) {
      auto *buffer = new BVSMovena2::BufferObject;
      buffer->Allocate(length, 0);
      buffers.push_back({machine.AddObject(buffer, 0), length});
      objects.push_back(buffers.back().first);
    }
  }

  // The text with its zero unit, in machine memory.
  void AddText(const std::u16string &text) {
    const uint64_t address = machine.AllocateMemory(2 * text.size() + 2, 0);
    if (uint8_t *bytes = BVSMovena2::CheckPointer(context, address, 2 * text.size() + 2)) {
      std::memcpy(bytes, text.c_str(), 2 * text.size() + 2);
    }
    texts.push_back(address);
  }
};

// The slot kinds both targets read: 1 a prepared object, 3 a small integer (operand - 16), 4 a
// prepared text, 5 the next 8 input bytes; any other kind is zero.
inline uint64_t SharedSlot(const NativeWorld &world, uint8_t kind, uint8_t operand, const uint8_t *&data,
                           size_t &size) {
  switch (kind) {
    case 1:
      return world.objects[operand % world.objects.size()];
    case 3:
      return static_cast<uint64_t>(static_cast<int64_t>(operand) - 16);
    case 4:
      return world.texts[operand % world.texts.size()];
    case 5: {
      uint64_t value = 0;
      const size_t n = size < 8 ? size : 8;
      std::memcpy(&value, data, n);
      data += n;
      size -= n;
      return value;
    }
    default:
      return 0;
  }
}

}  // namespace fuzz
