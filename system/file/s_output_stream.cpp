/*
 * Encodes a string's characters into a temporary byte array and passes that array to the stream in
 * a single Write, so the result counts encoded bytes rather than characters.
 */
#include "system/file/s_output_stream.h"

#include "system/string/s_string.h"
#include "system/string/text_encoding.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SOutputStream, "SSystem::SOutputStream", BSLObject)

namespace SSystem {

uint64_t SOutputStream::WriteString(SOutputStream *stream, const SString &string,
                                    int32_t encoding) {
  if (stream == nullptr) return 0;
  SString copy(string);  // the wide view is cached in the string
  SByteArray bytes;
  EncodeText(bytes, encoding, copy.GetWideCharArray(), copy.GetLength());
  return stream->Write(bytes.GetData(), bytes.GetLength());
}

}  // namespace SSystem
