/*
 * Lets scripts encipher into an output stream or decipher from an input stream, with a 32-bit
 * block cipher or RSA96. Construct puts a linked engine stream over the script's stream and
 * attaches it to the script object; the later calls fetch that engine stream again through
 * CipherThis and do nothing when it is not there. Initialize sets the password for the four kinds
 * alike. The other key calls differ: the 32-bit writer generates an int key and the reader accepts
 * one, while the RSA96 reader generates 12 key bytes and the writer accepts 12.
 */
#include "bindings/calmeth/system/cipher/cm_cipher_stream_classes.h"

#include "bindings/calmeth/system/cipher/cm_linked_cipher_streams.h"
#include "bindings/calmeth/system/stream/cm_stream_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/object/s_smart_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMEncrypt32OutputStreamClass, "Calmeth::CMEncrypt32OutputStreamClass", CMDerivedStreamClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMDecrypt32InputStreamClass, "Calmeth::CMDecrypt32InputStreamClass", CMDerivedStreamClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMEncryptRSA96OutputStreamClass, "Calmeth::CMEncryptRSA96OutputStreamClass",
                            CMDerivedStreamClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMDecryptRSA96InputStreamClass, "Calmeth::CMDecryptRSA96InputStreamClass",
                            CMDerivedStreamClass)

namespace cipher_members {

// The engine object of the stream argument when it is the kind the cipher needs, else null.
template <class Kind>
SSystem::SObject *InnerStream(const CMNativeArguments &args) {
  SSystem::SObject *engine = ResolveEngineObject(args.GetObject(0));
  // The cast serves only as a test. The pointer is returned as SObject because that is the type
  // the linked stream's constructor takes for its link.
  return engine != nullptr && BSLCast<Kind>(engine) != nullptr ? engine : nullptr;
}

// "<init>": a new cipher stream over the argument's stream, holding the argument's value so the
// stream it reads or writes through lives as long as this one needs it.
template <class Linked, class Kind>
CMObject *Construct(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, const wchar_t *message) {
  // The script object must already be a native wrapper, since the engine stream is attached to it
  // below. This is checked before anything is allocated, so the error path has nothing to release.
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, message);
  const CMNativeArguments args(arguments, count);
  SSystem::SObject *inner = InnerStream<Kind>(args);
  // A missing argument or a stream of the wrong kind raises no error here: inner is null and the
  // cipher stream is still made, but moves no bytes.
  auto *stream = new Linked(inner);
  // Linked has the engine stream as a second public base, so the cast names the SObject part
  // explicitly; that is the pointer the smart object is given.
  wrapper->AttachNativeObject(new SSystem::SSmartObject(static_cast<SSystem::SObject *>(stream)));
  // An argument that was turned down is not held, because the cipher stream has no link to it.
  if (inner != nullptr) wrapper->HoldObject(args.GetObject(0));
  return nullptr;
}

// The type asked for is the exact linked class, so an enciphering stream does not pass for a
// deciphering one. Callers raise nothing themselves on null; they just return.
template <class Linked>
Linked *CipherThis(CMContext *ctx, CMObject *self, const wchar_t *className) {
  return ResolveEngineThis<Linked>(ctx, self, CMThisForm::kPlain, className, nullptr);
}

// The password argument widened unit for unit; the empty text when missing.
template <class Linked>
CMObject *Initialize(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, const wchar_t *className) {
  Linked *stream = CipherThis<Linked>(ctx, self, className);
  if (stream == nullptr) return nullptr;
  SSystem::SString password = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  stream->SetKeyString(WideOf(password));
  return nullptr;
}

// These names go to ResolveEngineThis along with the linked type, so each must be paired with the
// stream class of the same cipher and direction.
constexpr const wchar_t *kE32 = L"Encrypt32OutputStream";
constexpr const wchar_t *kD32 = L"Decrypt32InputStream";
constexpr const wchar_t *kERsa = L"EncryptRSA96OutputStream";
constexpr const wchar_t *kDRsa = L"DecryptRSA96InputStream";

CMObject *E32Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // The second template argument fixes which inner streams count. An enciphering stream writes, so
  // it needs an SOutputStream; the deciphering ones below ask for an SInputStream instead.
  return Construct<CMLinkedEncrypt32Stream, SSystem::SOutputStream>(
      ctx, self, arguments, count, L"Encrypt32OutputStream.<init> の this が Encrypt32OutputStream ではありません");
}
CMObject *E32Initialize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Initialize<CMLinkedEncrypt32Stream>(ctx, self, arguments, count, kE32);
}
CMObject *E32GenerateKey(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  auto *stream = CipherThis<CMLinkedEncrypt32Stream>(ctx, self, kE32);
  // The key is handed to the script as an integer, the form in which setDecryptKey of
  // Decrypt32InputStream takes one.
  return stream != nullptr ? ctx->NewInteger(static_cast<int64_t>(stream->GenerateKey()), 7) : nullptr;
}
CMObject *E32Flush(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // Flushing is a call of its own; neither initialize nor generateKey does it here.
  if (auto *stream = CipherThis<CMLinkedEncrypt32Stream>(ctx, self, kE32)) stream->Flush();
  return nullptr;
}

CMObject *D32Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Construct<CMLinkedDecrypt32Stream, SSystem::SInputStream>(
      ctx, self, arguments, count, L"Decrypt32InputStream.<init> の this が Decrypt32InputStream ではありません");
}
CMObject *D32Initialize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Initialize<CMLinkedDecrypt32Stream>(ctx, self, arguments, count, kD32);
}
CMObject *D32SetDecryptKey(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  if (auto *stream = CipherThis<CMLinkedDecrypt32Stream>(ctx, self, kD32)) {
    // The cast keeps the low 32 bits, so the sign of the script's integer does not matter: -1 and
    // 4294967295 both give the key 0xFFFFFFFF.
    stream->SetDecryptKey(static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0)));
  }
  return nullptr;
}

CMObject *ERsaConstruct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Construct<CMLinkedEncryptRSA96Stream, SSystem::SOutputStream>(
      ctx, self, arguments, count, L"EncryptRSA96OutputStream.<init> の this が EncryptRSA96OutputStream ではありません");
}
CMObject *ERsaInitialize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Initialize<CMLinkedEncryptRSA96Stream>(ctx, self, arguments, count, kERsa);
}
CMObject *ERsaSetPublicKey(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  auto *stream = CipherThis<CMLinkedEncryptRSA96Stream>(ctx, self, kERsa);
  if (stream == nullptr) return nullptr;
  // The key is 12 bytes, that is 96 bits. The pointer is asked for all of them at once, and a null
  // answer raises the message before the stream's key is touched.
  const uint8_t *key = ViewBytes(CMNativeArguments(arguments, count).GetObject(0), 12);
  if (key == nullptr) return RaiseOnce(ctx, L"EncryptRSA96OutputStream.setPublicKey の引数が不正です");
  stream->SetPublicKey(key);
  return nullptr;
}
CMObject *ERsaFlush(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (auto *stream = CipherThis<CMLinkedEncryptRSA96Stream>(ctx, self, kERsa)) stream->Flush();
  return nullptr;
}

CMObject *DRsaConstruct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Construct<CMLinkedDecryptRSA96Stream, SSystem::SInputStream>(
      ctx, self, arguments, count, L"DecryptRSA96InputStream.<init> の this が DecryptRSA96InputStream ではありません");
}
CMObject *DRsaInitialize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Initialize<CMLinkedDecryptRSA96Stream>(ctx, self, arguments, count, kDRsa);
}
CMObject *DRsaGenerateKey(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  auto *stream = CipherThis<CMLinkedDecryptRSA96Stream>(ctx, self, kDRsa);
  // Checked before the buffer is created, so a wrong this allocates nothing.
  if (stream == nullptr) return nullptr;
  auto *buffer = new CMArrayBuffer(ctx->GetCachedClass(kCachedArrayBuffer));
  // The room must exist before GenerateKey writes through the raw address. When it cannot be had,
  // the buffer is released here, as no script value refers to it yet.
  if (!buffer->Resize(12)) {
    ctx->ReleaseObject(buffer);
    return RaiseOnce(ctx, L"メモリが不足しています。");
  }
  stream->GenerateKey(buffer->GetViewAddress());
  // The script receives a pointer value over the buffer, not the buffer itself. Its 12 bytes are
  // the amount setPublicKey of EncryptRSA96OutputStream reads.
  return ctx->NewTypedArrayPointer(buffer, 0, 0, -1);
}

}  // namespace cipher_members

void CMEncrypt32OutputStreamClass::DeclareMembers(CMContext *ctx) {
  // The template wraps no engine object. The one the script works with comes from the constructor,
  // which is why that has to run before the other members.
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"OutputStream stream", &cipher_members::E32Construct);
  declare.Method(L"initialize", nullptr, L"String password", &cipher_members::E32Initialize);
  declare.Method(L"generateKey", L"int", L"", &cipher_members::E32GenerateKey);
  declare.Method(L"flushData", nullptr, L"", &cipher_members::E32Flush);
}

void CMDecrypt32InputStreamClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  // The declared type admits script InputStream values; InnerStream still checks the engine object
  // behind the value.
  declare.Constructor(L"InputStream stream", &cipher_members::D32Construct);
  declare.Method(L"initialize", nullptr, L"String password", &cipher_members::D32Initialize);
  declare.Method(L"setDecryptKey", nullptr, L"int key", &cipher_members::D32SetDecryptKey);
}

void CMEncryptRSA96OutputStreamClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"OutputStream stream", &cipher_members::ERsaConstruct);
  declare.Method(L"initialize", nullptr, L"String password", &cipher_members::ERsaInitialize);
  // The key is passed as a byte pointer, unlike the int key of the 32-bit cipher, because 96 bits
  // do not fit in a script integer of 64.
  declare.Method(L"setPublicKey", nullptr, L"Uint8Pointer key", &cipher_members::ERsaSetPublicKey);
  declare.Method(L"flushData", nullptr, L"", &cipher_members::ERsaFlush);
}

void CMDecryptRSA96InputStreamClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"InputStream stream", &cipher_members::DRsaConstruct);
  declare.Method(L"initialize", nullptr, L"String password", &cipher_members::DRsaInitialize);
  // The only method of the four classes that returns newly allocated memory, as a Uint8Pointer.
  declare.Method(L"generateKey", L"Uint8Pointer", L"", &cipher_members::DRsaGenerateKey);
}

}  // namespace Calmeth
