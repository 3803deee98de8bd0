/*
 * Keeps one process-wide set of hooks and passes each request to open a stream to the matching
 * one. Installing replaces the whole set. It is read without a lock, so install it before other
 * threads open streams.
 */
#include "rxs2/core/rxs_streams.h"

namespace RXS {

namespace {
tRXSStreamHooks g_streams;
}  // namespace

void InstallStreamHooks(const tRXSStreamHooks &hooks) { g_streams = hooks; }

TextReadStream *CreateTextReadStream(const tRXSString &name, const tRXSString &mode) {
  return g_streams.TextRead ? g_streams.TextRead(name, mode) : nullptr;
}

TextWriteStream *CreateTextWriteStream(const tRXSString &name, const tRXSString &mode) {
  return g_streams.TextWrite ? g_streams.TextWrite(name, mode) : nullptr;
}

BinaryStream *CreateBinaryReadStream(const tRXSString &name, const tRXSString &mode) {
  return g_streams.BinaryRead ? g_streams.BinaryRead(name, mode) : nullptr;
}

BinaryStream *CreateBinaryWriteStream(const tRXSString &name, const tRXSString &mode) {
  return g_streams.BinaryWrite ? g_streams.BinaryWrite(name, mode) : nullptr;
}

}  // namespace RXS
