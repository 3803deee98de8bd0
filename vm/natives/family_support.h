// Helpers the native families share on top of the calling conventions: the result register,
// optional text arguments, wide texts for the engine, and the calling thread's run state.
#pragma once

#include <cstdint>
#include <string>

#include "vm/natives/native_call.h"
#include "system/net/socket_stop.h"
#include "system/string/s_string.h"

namespace BVSMovena2 {

inline uint64_t &ResultRegister(ProcessorContext *context) { return context->registers[0]; }

// Every UTF-16 unit widened by itself.
inline std::wstring WideOfUnits(const std::u16string &units) {
  std::wstring wide;
  wide.reserve(units.size());
  for (char16_t unit : units) wide.push_back(static_cast<wchar_t>(unit));
  return wide;
}
inline std::u16string UnitsOf(const SSystem::SString &text) {
  return std::u16string(text.GetText() != nullptr ? text.GetText() : u"", text.GetLength());
}

// A text argument that may be null: false only for a non-null address that cannot be read
// (the native's pointer message); a null address leaves `present` false and the text empty.
inline bool ReadOptionalText(ProcessorContext *context, uint64_t address, std::u16string &text,
                             bool &present) {
  text.clear();
  present = false;
  if (address == 0) return true;
  if (!ReadTextArgument(context, address, text)) return false;
  present = true;
  return true;
}

// A record pointer that may be null: false for a non-null address whose `size` bytes do not
// lie in its region.
inline bool CheckOptionalPointer(ProcessorContext *context, uint64_t address, uint64_t size) {
  return address == 0 || CheckPointer(context, address, size) != nullptr;
}

// Whether the calling context may go on waiting (its machine still lets it run).
bool IsContextRunning(ProcessorContext *context);

// Script buffers of blocking transfers (sockets, HTTP bodies, files) move through a private
// buffer of at most this many bytes per step: a wait never holds a pointer into machine memory.
constexpr uint64_t kTransferStepBytes = 1u << 20;

// Copies between machine memory and host bytes with every processor paused and the range
// checked again (another thread may have freed or moved it while the native waited); false,
// copying nothing, when it no longer lies in its region.
bool CopyIntoMachine(ProcessorContext *context, uint64_t address, const void *bytes, uint64_t size);
bool CopyOutOfMachine(ProcessorContext *context, uint64_t address, void *bytes, uint64_t size);

// For the length of a native that may wait on the network: every socket wait on this thread
// gives up once the calling context stops running (an abort, a release, the host's stop).
class NativeSocketStop {
 public:
  explicit NativeSocketStop(ProcessorContext *context);

 private:
  SSystem::SocketStopScope scope_;
};

}  // namespace BVSMovena2
