// The engine cipher streams as script values hold them: each reaches the stream it writes to
// or reads from through a link that stream clears when it is destroyed, so a script closing
// the inner stream first leaves a cipher stream that moves no bytes, never one that touches
// freed memory.
#pragma once

#include "bindings/calmeth/system/stream/cm_linked_file.h"
#include "media/mgl_decrypt32_input_stream.h"
#include "media/mgl_decrypt_rsa96_input_stream.h"
#include "media/mgl_encrypt32_output_stream.h"
#include "media/mgl_encrypt_rsa96_output_stream.h"
#include "system/object/s_object.h"

namespace Calmeth {

// The link comes first, so it exists when the cipher stream stores its address.
struct CMCipherLink {
  explicit CMCipherLink(SSystem::SObject *inner) : link(inner) {}
  CMLinkedFile link;
};

#define CM_LINKED_CIPHER_STREAM(Name, Stream)                                          \
  class Name : private CMCipherLink, public SSystem::SObject, public OLBIN::Stream {   \
    BSL_DECLARE_RUNTIME_CLASS(Name)                                                   \
                                                                                      \
   public:                                                                            \
    /* No inner stream (null) makes a stream that moves no bytes. */                  \
    explicit Name(SSystem::SObject *inner)                                            \
        : CMCipherLink(inner), OLBIN::Stream(inner != nullptr ? &link : nullptr) {}   \
  };

CM_LINKED_CIPHER_STREAM(CMLinkedEncrypt32Stream, MGLEncrypt32OutputStream)
CM_LINKED_CIPHER_STREAM(CMLinkedDecrypt32Stream, MGLDecrypt32InputStream)
CM_LINKED_CIPHER_STREAM(CMLinkedEncryptRSA96Stream, MGLEncryptRSA96OutputStream)
CM_LINKED_CIPHER_STREAM(CMLinkedDecryptRSA96Stream, MGLDecryptRSA96InputStream)
#undef CM_LINKED_CIPHER_STREAM

}  // namespace Calmeth
