// fuzz-libs: ruxal_system
// The string parser's number readers on arbitrary UTF-16 text under every control flag, and
// the usage matcher's compiler on the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "system/string/s_string_array.h"
#include "system/string/s_string_parser.h"
#include "system/string/s_usage_matcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const std::uint32_t flags = data[0] & 0x1F;
  std::u16string text;
  for (std::size_t i = 1; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  SSystem::SStringParser parser;
  parser.AttachText(text.data(), text.size());
  while (!parser.IsEnd()) {
    const std::uint64_t before = parser.GetPosition();
    std::int32_t type = 0;
    parser.ParseInteger(&type, flags);
    if (parser.GetPosition() > parser.GetLength()) __builtin_trap();
    parser.SetPosition(before);
    parser.ParseReal(&type, flags);
    if (parser.GetPosition() > parser.GetLength()) __builtin_trap();
    if (parser.GetPosition() == before) parser.PassToken();
    if (parser.GetPosition() == before) parser.SetPosition(before + 1);
  }
  parser.SetPosition(0);
  int64_t values[8];
  parser.ParseHexIntegerArray(values, 8, L",");
  parser.SetPosition(0);
  parser.PassTerm(flags);

  // The same text as a usage, matched against itself.
  std::wstring usage(text.begin(), text.end());
  SSystem::SUsageMatcher matcher;
  matcher.SetUsage(usage.c_str(), nullptr);
  parser.SetPosition(0);
  SSystem::SStringArray parameters;
  matcher.ParseNext(parser, &parameters, nullptr);
  parser.SetPosition(0);
  matcher.Find(parser, 4 + flags % 3);
  return 0;
}
