// fuzz-libs: ruxal_system
// Untrusted text through the system library's string operations: detection and the five
// decoders, Base64, number parsing and the path operations on the decoded text.
#include <cstddef>
#include <cstdint>

#include "system/string/base64.h"
#include "system/string/s_string.h"
#include "system/string/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const int32_t code = static_cast<int32_t>(data[0] % 6) - 1;
  const std::uint8_t *bytes = data + 1;
  const auto length = static_cast<int64_t>(size - 1);

  int32_t detected = SSystem::DetectTextEncoding(bytes, length);
  SSystem::SString text;
  text.DecodeText(code < 0 ? detected : code, bytes, length);

  const wchar_t *wide = text.GetWideCharArray();
  SSystem::SByteArray out;
  for (int32_t c = -1; c <= 4; ++c) SSystem::EncodeText(out, c, wide, -1);
  SSystem::DecodeBase64(out, wide, -1);
  if (wide != nullptr) text.EncodeBase64(out.items, out.count);

  wide = text.GetWideCharArray();
  bool error = false;
  text.AsInteger(10, true, &error);
  text.AsReal(16, &error);
  SSystem::SString base(L"a/b/c/d");
  base.MakeRelativePath(wide, -1, '/');
  base.CombinePath(wide, '\\');
  SSystem::SString normal(text);
  normal.NormalizePath('/');
  normal.GetFileTitlePart('/');
  normal.GetFileRootPart('/');
  return 0;
}
