/*
 * Declares what scripts can call on InputStream and ties the signatures to functions in
 * input_stream_members. The template is a native object that holds no stream yet; Construct opens
 * the file and attaches it, and the other methods look the stream up in the object they are called
 * on. Some signatures share one function, which gets the arguments untyped.
 */
#include "bindings/calmeth/system/stream/cm_input_stream_class.h"

#include "bindings/calmeth/system/stream/cm_input_stream_members.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMInputStreamClass, "Calmeth::CMInputStreamClass", CMClass)

void CMInputStreamClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"String path, String encoding = null", &input_stream_members::Construct);
  declare.Constructor(L"File file, String encoding = null", &input_stream_members::Construct);
  // Both buffer kinds go to one function, where BufferWindow turns either into a plain address and
  // length.
  declare.Method(L"read", L"int", L"Uint8Pointer b, int off, int len", &input_stream_members::ReadIntoBuffer);
  declare.Method(L"read", L"int", L"ArrayBuffer b, int off, int len", &input_stream_members::ReadIntoBuffer);
  declare.Method(L"read", L"int", L"", &input_stream_members::ReadOne);
  declare.Method(L"read", L"int", L"byte[] b", &input_stream_members::ReadArray);
  declare.Method(L"read", L"int", L"byte[] b, int off, int len", &input_stream_members::ReadArrayRange);
  declare.Method(L"skip", L"long", L"long n", &input_stream_members::Skip);
  declare.Method(L"available", L"int", L"", &input_stream_members::Available);
  declare.Method(L"close", nullptr, L"", &input_stream_members::Close);
  declare.Method(L"mark", nullptr, L"int readlimit", &input_stream_members::Mark);
  declare.Method(L"reset", nullptr, L"", &input_stream_members::Reset);
  declare.Method(L"markSupported", L"boolean", L"", &input_stream_members::MarkSupported);
  input_stream_members::DeclareTypedReads(declare);
  declare.Method(L"readLine", L"String", L"", &input_stream_members::ReadLine);
  declare.Method(L"readUTF", L"String", L"", &input_stream_members::ReadUTF);
}

// A stream passes if it can be cast to SFileInterface, the interface that skip, mark and reset
// work through; one that can merely be read is refused, and so is null.
bool CMInputStreamClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<SSystem::SFileInterface>(object) != nullptr;
}

}  // namespace Calmeth
