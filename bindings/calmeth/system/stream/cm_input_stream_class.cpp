#include "bindings/calmeth/system/stream/cm_input_stream_class.h"

#include "bindings/calmeth/system/stream/cm_input_stream_members.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMInputStreamClass, "Calmeth::CMInputStreamClass", CMClass)

void CMInputStreamClass::DeclareMembers(CMContext *ctx) {
  using namespace input_stream_members;
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"String path, String encoding = null", &Construct);
  declare.Constructor(L"File file, String encoding = null", &Construct);
  declare.Method(L"read", L"int", L"Uint8Pointer b, int off, int len", &ReadIntoBuffer);
  declare.Method(L"read", L"int", L"ArrayBuffer b, int off, int len", &ReadIntoBuffer);
  declare.Method(L"read", L"int", L"", &ReadOne);
  declare.Method(L"read", L"int", L"byte[] b", &ReadArray);
  declare.Method(L"read", L"int", L"byte[] b, int off, int len", &ReadArrayRange);
  declare.Method(L"skip", L"long", L"long n", &Skip);
  declare.Method(L"available", L"int", L"", &Available);
  declare.Method(L"close", nullptr, L"", &Close);
  declare.Method(L"mark", nullptr, L"int readlimit", &Mark);
  declare.Method(L"reset", nullptr, L"", &Reset);
  declare.Method(L"markSupported", L"boolean", L"", &MarkSupported);
  DeclareTypedReads(declare);
  declare.Method(L"readLine", L"String", L"", &ReadLine);
  declare.Method(L"readUTF", L"String", L"", &ReadUTF);
}

bool CMInputStreamClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<SSystem::SFileInterface>(object) != nullptr;
}

}  // namespace Calmeth
