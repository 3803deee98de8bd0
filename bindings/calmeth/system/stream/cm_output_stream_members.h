// The writing methods of "OutputStream", declared again by "RandomAccessFile" and inherited by
// the enciphering streams: one set of callbacks over whatever output stream `this` holds.
#pragma once

#include <cstdint>

namespace Calmeth {

class CMContext;
class CMNativeDeclarer;
class CMObject;

namespace output_stream_members {

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *Flush(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);
CMObject *Close(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);

// The five "write" overloads; then "writeBoolean" to "printf".
void DeclareByteWrites(CMNativeDeclarer &declare);
void DeclareTypedWrites(CMNativeDeclarer &declare, const wchar_t *printfResult);
// The sixteen methods from "write" with a byte window to "printf" (no "flush" or "close");
// printf declares the given result class and returns `this`.
void DeclareWrites(CMNativeDeclarer &declare, const wchar_t *printfResult);

}  // namespace output_stream_members

}  // namespace Calmeth
