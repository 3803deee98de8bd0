/*
 * Registers the runtime classes of the four linked cipher streams, each under two bases.
 */
#include "bindings/calmeth/system/cipher/cm_linked_cipher_streams.h"

namespace Calmeth {

// Both bases are named because the bindings hold the stream as an SObject but work on it as an
// engine stream. The private link base is not listed.
BSL_IMPLEMENT_RUNTIME_CLASS(CMLinkedEncrypt32Stream, "Calmeth::CMLinkedEncrypt32Stream", SSystem::SObject,
                            OLBIN::MGLEncrypt32OutputStream)
BSL_IMPLEMENT_RUNTIME_CLASS(CMLinkedDecrypt32Stream, "Calmeth::CMLinkedDecrypt32Stream", SSystem::SObject,
                            OLBIN::MGLDecrypt32InputStream)
BSL_IMPLEMENT_RUNTIME_CLASS(CMLinkedEncryptRSA96Stream, "Calmeth::CMLinkedEncryptRSA96Stream", SSystem::SObject,
                            OLBIN::MGLEncryptRSA96OutputStream)
BSL_IMPLEMENT_RUNTIME_CLASS(CMLinkedDecryptRSA96Stream, "Calmeth::CMLinkedDecryptRSA96Stream", SSystem::SObject,
                            OLBIN::MGLDecryptRSA96InputStream)

}  // namespace Calmeth
