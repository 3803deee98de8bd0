/*
 * Declares the script class OutputStream over the functions of output_stream_members. The template
 * holds no stream; the three constructor forms lead to one Construct, which is told how many
 * arguments it got, and the byte and typed writes are added by two helpers.
 */
#include "bindings/calmeth/system/stream/cm_output_stream_class.h"

#include "bindings/calmeth/system/stream/cm_output_stream_members.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMOutputStreamClass, "Calmeth::CMOutputStreamClass", CMClass)

void CMOutputStreamClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"String path", &output_stream_members::Construct);
  declare.Constructor(L"String path, boolean append", &output_stream_members::Construct);
  declare.Constructor(L"String path, boolean append, String encoding", &output_stream_members::Construct);
  output_stream_members::DeclareByteWrites(declare);
  declare.Method(L"flush", nullptr, L"", &output_stream_members::Flush);
  declare.Method(L"close", nullptr, L"", &output_stream_members::Close);
  output_stream_members::DeclareTypedWrites(declare, L"OutputStream");
}

// A stream that can be written but is no SFileInterface is refused, as is null.
bool CMOutputStreamClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<SSystem::SFileInterface>(object) != nullptr;
}

}  // namespace Calmeth
