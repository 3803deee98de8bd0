// A started machine whose natives are called by name from the main thread's context, with
// helpers for machine memory, heap objects and files under the test's folders.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "vm/machine/standard_vm.h"
#include "vm/memory/buffer_object.h"
#include "vm/processor/context_shell.h"
#include "tests/vm/support/machine_fixture.h"
#include "tests/vm/support/machine_memory.h"

namespace vmtest {

class NativeCallTest : public MachineTest {
 protected:
  BVSMovena2::ThreadObject *Context() { return machine_->GetMainThread(); }
  // Calls the native with the slots (padded with zeros); the message, or "" for success.
  std::wstring Call(const wchar_t *name, std::initializer_list<uint64_t> slots = {}) {
    BVSMovena2::SystemCallNative native = machine_->FindSystemCall(name);
    EXPECT_NE(native, nullptr) << "no native for this name";
    if (native == nullptr) return L"(missing)";
    std::vector<uint64_t> args(slots);
    args.resize(args.size() + 8, 0);
    const wchar_t *message = native(Context(), args.data());
    return message != nullptr ? std::wstring(message) : std::wstring();
  }
  uint64_t R0() { return Context()->registers[0]; }
  void SetR0(uint64_t value) { Context()->registers[0] = value; }
  // Waits end when the calling context stops running; natives called from a test run as if
  // the thread were executing.
  void MarkRunning() { Context()->runState.store(BVSMovena2Processor::kRunning); }

  // The code address of a handler that deletes the object its first argument names and counts
  // its calls in the 8-byte block `calls`: a listener that lets go of what it listens to.
  uint64_t SelfDeletingHandler(uint64_t calls) {
    Program code;
    // The count goes first: the deletion then takes the machine's lock after it, so a test that
    // sees the object gone under that lock reads the count the handler wrote.
    code.MoveImm(1, calls).Load(2, 1, 0).AddImm(2, 2, 1).Store(1, 2, 0);
    code.Load(1, 8, 16).Push(1);
    code.SyscallTo(u"object_delete").AddSp(8);
    code.Ret();
    BVSMovena2::ExecutableModule *module = Module(code.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    return BVSMovena2::MakeAddress(module->GetCode().GetSelector(), 0);
  }

  // Zeroed machine memory of `size` bytes.
  uint64_t Block(uint64_t size) {
    const uint64_t address = machine_->AllocateMemory(size, 0);
    std::memset(Bytes(Context(), address, size), 0, size);
    return address;
  }
  // A buffer object of exactly `size` bytes: pointer checks see its end.
  uint64_t ExactBlock(uint32_t size) {
    auto *buffer = new BVSMovena2::BufferObject;
    buffer->Allocate(size, 0);
    const uint64_t address = machine_->AddObject(buffer, 0);
    if (size != 0) std::memset(Bytes(Context(), address, size), 0, size);
    return address;
  }
  uint64_t Text(const std::u16string &text) { return PutText(Context(), text); }
  // A new object of a class row, registered in the heap.
  uint64_t New(const wchar_t *row) {
    BVSMovena2::ClassNativeFunction make = machine_->FindClassNative(row);
    EXPECT_NE(make, nullptr);
    return make != nullptr ? machine_->AddObject(make(Context(), 0), 0) : 0;
  }
  template <class T>
  T *ObjectAt(uint64_t address) {
    BVSMovena2::MachineLock hold(machine_.get());
    return BSLCast<T>(machine_->GetObject(BVSMovena2::SelectorOf(address)));
  }
  // The text of a 16-byte string record.
  std::u16string RecordText(uint64_t record) {
    uint64_t block = 0;
    uint32_t length = 0;
    std::memcpy(&block, Bytes(Context(), record, 16), 8);
    std::memcpy(&length, Bytes(Context(), record, 16) + 8, 4);
    return block == 0 ? std::u16string() : GetText(Context(), block, length);
  }
  // The texts of a 16-byte list record.
  std::vector<std::u16string> RecordTexts(uint64_t record) {
    uint64_t block = 0;
    uint32_t count = 0;
    std::memcpy(&block, Bytes(Context(), record, 16), 8);
    std::memcpy(&count, Bytes(Context(), record, 16) + 8, 4);
    std::vector<std::u16string> texts;
    for (uint32_t i = 0; i < count; ++i) texts.push_back(RecordText(Quad(Context(), block + 8 * i)));
    return texts;
  }

  // Paths in the test's folders: storage is writable, game read-only.
  std::string StoragePath(const std::string &name) const { return root_ + "/storage/" + name; }
  std::string GamePath(const std::string &name) const { return root_ + "/game/" + name; }
  static std::u16string Units(const std::string &text) { return std::u16string(text.begin(), text.end()); }
  static void WriteHostFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string ReadHostFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

}  // namespace vmtest
