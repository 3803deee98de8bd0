/*
 * Gives scripts running CRC-32 and MD5 checksums. DeclareMembers ties each script method to a
 * native function, which first turns self into its context through ContextThis and stops when that
 * fails. Bytes arrive through stream in as many pieces as the script likes, and both classes use
 * StreamBytes to check the memory before reading it. The running state lives in the context
 * object, so a constructor call starts it over.
 */
#include "bindings/calmeth/system/checksum/cm_checksum_classes.h"

#include "bindings/calmeth/system/checksum/cm_checksum_contexts.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMCRC32ContextClass, "Calmeth::CMCRC32ContextClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMMD5DigestContextClass, "Calmeth::CMMD5DigestContextClass", CMClass)

namespace {

// A null self and a self of another class end the same way: the message is raised and null comes
// back, so callers test the result before use.
template <class T>
T *ContextThis(CMContext *ctx, CMObject *self, const wchar_t *message) {
  T *context = self != nullptr ? BSLCast<T>(self) : nullptr;
  if (context == nullptr) RaiseOnce(ctx, message);
  return context;
}

// The bytes of a "stream" call: the pointer's memory and a count inside it (compared unsigned,
// so a negative count never fits). Null after the message.
const uint8_t *StreamBytes(CMContext *ctx, CMObject **arguments, uint32_t count, uint64_t &n) {
  const CMNativeArguments args(arguments, count);
  n = static_cast<uint64_t>(args.GetInteger(1, 0));
  CMObject *view = args.GetObject(0);
  // The count is held against the view's length before ViewBytes is asked for memory. For a view
  // of 10 bytes, 10 passes, 11 fails, and -1 has become 18446744073709551615 and fails too.
  const uint8_t *bytes = view != nullptr && n <= ViewByteLength(view) ? ViewBytes(view, n) : nullptr;
  if (bytes == nullptr) RaiseOnce(ctx, L"stream 引数が無効なポインタ、又は範囲です");
  return bytes;
}

constexpr const wchar_t *kNotCrc = L"this が CRC32Context ではありません";
constexpr const wchar_t *kNotMd5 = L"this が MD5DigestContext ではありません";

CMObject *CrcConstruct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (auto *crc = ContextThis<CMCRC32Context>(ctx, self, kNotCrc)) crc->Reset();
  return nullptr;
}

CMObject *CrcStream(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  auto *crc = ContextThis<CMCRC32Context>(ctx, self, kNotCrc);
  uint64_t n = 0;
  // With a wrong this the arguments are not looked at, so one call raises at most one of the two
  // messages.
  const uint8_t *bytes = crc != nullptr ? StreamBytes(ctx, arguments, count, n) : nullptr;
  if (bytes != nullptr) crc->Update(bytes, n);
  return nullptr;
}

CMObject *CrcValue(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  auto *crc = ContextThis<CMCRC32Context>(ctx, self, kNotCrc);
  // Reading does not end the checksum: GetValue inverts the state without storing it, so more
  // bytes may follow. Before the first byte the result is ~0xFFFFFFFF, which is 0.
  return crc != nullptr ? ctx->NewInteger(static_cast<int64_t>(crc->GetValue()), 7) : nullptr;
}

CMObject *Md5Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (auto *md5 = ContextThis<CMMD5DigestContext>(ctx, self, kNotMd5)) md5->Digest().Initialize();
  return nullptr;
}

CMObject *Md5Stream(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  auto *md5 = ContextThis<CMMD5DigestContext>(ctx, self, kNotMd5);
  uint64_t n = 0;
  const uint8_t *bytes = md5 != nullptr ? StreamBytes(ctx, arguments, count, n) : nullptr;
  // An empty piece is accepted and leaves the digest as it is.
  if (bytes != nullptr && n > 0) md5->Digest().Update(bytes, n);
  return nullptr;
}

CMObject *Md5Flush(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (auto *md5 = ContextThis<CMMD5DigestContext>(ctx, self, kNotMd5)) md5->Digest().Finalize();
  return nullptr;
}

CMObject *Md5GetDigest(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  auto *md5 = ContextThis<CMMD5DigestContext>(ctx, self, kNotMd5);
  if (md5 == nullptr) return nullptr;
  // An MD5 digest is 16 bytes long, so the script's pointer must offer that much room. Nothing is
  // finalized here; flush is a step the script takes itself.
  uint8_t *bytes = ViewBytes(CMNativeArguments(arguments, count).GetObject(0), 16);
  if (bytes == nullptr) return RaiseOnce(ctx, L"getDigest 引数が無効なポインタ、又は範囲です");
  md5->Digest().GetDigest(bytes);
  return nullptr;
}

CMObject *Md5GetDigestHex(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  auto *md5 = ContextThis<CMMD5DigestContext>(ctx, self, kNotMd5);
  if (md5 == nullptr) return nullptr;
  SSystem::SString text;
  return ctx->NewString(md5->Digest().GetDigestText(text));
}

}  // namespace

void CMCRC32ContextClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMCRC32Context(this));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &CrcConstruct);
  // The order of the parameters must match the indexes StreamBytes reads: 0 for the pointer, 1 for
  // the count.
  declare.Method(L"stream", nullptr, L"Uint8Pointer ptrData, int nBytes", &CrcStream);
  declare.Method(L"getCRC32", L"int", L"", &CrcValue, kNativeConst);
}

void CMMD5DigestContextClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMMD5DigestContext(this));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &Md5Construct);
  declare.Method(L"stream", nullptr, L"Uint8Pointer ptrData, int nBytes", &Md5Stream);
  declare.Method(L"flush", nullptr, L"", &Md5Flush);
  declare.Method(L"getDigest", nullptr, L"Uint8Pointer digest", &Md5GetDigest, kNativeConst);
  declare.Method(L"getDigestHex", L"String", L"", &Md5GetDigestHex, kNativeConst);
}

}  // namespace Calmeth
