// The reading methods of "InputStream", declared again by the classes that read the same
// way ("RandomAccessFile" and its subclasses) and inherited by the derived streams.
#pragma once

#include <cstdint>

namespace Calmeth {

class CMContext;
class CMNativeDeclarer;
class CMObject;

namespace input_stream_members {

#define CM_INPUT_CALLBACK(name) CMObject *name(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count)
CM_INPUT_CALLBACK(Construct);
CM_INPUT_CALLBACK(ReadIntoBuffer);
CM_INPUT_CALLBACK(ReadOne);
CM_INPUT_CALLBACK(ReadArray);
CM_INPUT_CALLBACK(ReadArrayRange);
CM_INPUT_CALLBACK(Skip);
CM_INPUT_CALLBACK(Available);
CM_INPUT_CALLBACK(Close);
CM_INPUT_CALLBACK(Mark);
CM_INPUT_CALLBACK(Reset);
CM_INPUT_CALLBACK(MarkSupported);
CM_INPUT_CALLBACK(ReadLine);
CM_INPUT_CALLBACK(ReadUTF);
#undef CM_INPUT_CALLBACK

// "readBoolean" to "readDouble".
void DeclareTypedReads(CMNativeDeclarer &declare);
// The read methods from "read" to "readDouble" and "readUTF" (no "readLine"), in the order a
// class declares them.
void DeclareReads(CMNativeDeclarer &declare);

}  // namespace input_stream_members

}  // namespace Calmeth
