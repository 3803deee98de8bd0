// The class objects of the four cipher streams: the 32-bit block cipher and RSA96, each an
// enciphering OutputStream or a deciphering InputStream over another script stream.
#pragma once

#include "bindings/calmeth/system/stream/cm_derived_stream_class.h"

namespace Calmeth {

// Its script parent is OutputStream, which is also the type its constructor takes as the inner
// stream.
class CMEncrypt32OutputStreamClass : public CMDerivedStreamClass {
  BSL_DECLARE_RUNTIME_CLASS(CMEncrypt32OutputStreamClass)

 public:
  CMEncrypt32OutputStreamClass(CMClass *metaClass, const wchar_t *name)
      : CMDerivedStreamClass(metaClass, name, L"OutputStream") {}
  void DeclareMembers(CMContext *ctx) override;
};

// The reading counterpart: parent and inner stream are both InputStream. It has no flush member,
// as it only takes bytes in.
class CMDecrypt32InputStreamClass : public CMDerivedStreamClass {
  BSL_DECLARE_RUNTIME_CLASS(CMDecrypt32InputStreamClass)

 public:
  CMDecrypt32InputStreamClass(CMClass *metaClass, const wchar_t *name)
      : CMDerivedStreamClass(metaClass, name, L"InputStream") {}
  void DeclareMembers(CMContext *ctx) override;
};

// Also an OutputStream over an OutputStream, but its key arrives as 12 bytes in setPublicKey,
// where the 32-bit writer makes its own.
class CMEncryptRSA96OutputStreamClass : public CMDerivedStreamClass {
  BSL_DECLARE_RUNTIME_CLASS(CMEncryptRSA96OutputStreamClass)

 public:
  CMEncryptRSA96OutputStreamClass(CMClass *metaClass, const wchar_t *name)
      : CMDerivedStreamClass(metaClass, name, L"OutputStream", 2) {}
  void DeclareMembers(CMContext *ctx) override;
};

// Here the reading side generates the key, the reverse of the 32-bit pair, where the writer does.
class CMDecryptRSA96InputStreamClass : public CMDerivedStreamClass {
  BSL_DECLARE_RUNTIME_CLASS(CMDecryptRSA96InputStreamClass)

 public:
  CMDecryptRSA96InputStreamClass(CMClass *metaClass, const wchar_t *name)
      : CMDerivedStreamClass(metaClass, name, L"InputStream", 2) {}
  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
