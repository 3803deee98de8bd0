// fuzz-libs: ruxal_base
// Syntax templates from game scripts: compile and match, find and replace arbitrary
// templates against arbitrary text. The input is "template \0 text", both as UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "base/code_conversion.h"
#include "base/e_syntax_template.h"

namespace {

// Works in two passes: a call without a buffer gives the length to reserve, then a second fills
// the buffer. When the count is 0 or the reserve fails, out is left at length 0.
void Decode(const std::uint8_t* bytes, std::size_t n, EStreamWideString& out) {
  const auto* s = reinterpret_cast<const char*>(bytes);
  const auto length = static_cast<std::uint32_t>(n);
  const std::uint32_t count = UTF8ToWide(nullptr, 0, s, length);
  out.SetLength(0);
  if (count == 0 || !out.Reserve(count)) return;
  out.SetLength(UTF8ToWide(out.GetBuffer(), out.GetCapacity(), s, length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const void* zero = std::memchr(data, 0, size);
  // For the bytes "ab\0cd" split is 2, giving template "ab" and text "cd". With no NUL split
  // equals size, and the text stays empty.
  const std::size_t split = zero ? static_cast<const std::uint8_t*>(zero) - data : size;
  EStreamWideString templ;
  EStreamWideString text;
  Decode(data, split, templ);
  if (split < size) Decode(data + split + 1, size - split - 1, text);

  EString error;
  EObjArray<EWideString> params;
  text.MatchUsageText(&templ, &error, &params);
  for (int kind : {EStreamWideString::kStepTokens, EStreamWideString::kStepChars,
                   EStreamWideString::kStepTerms}) {
    // Each string carries its own position between calls, so both are rewound for every kind.
    templ.SetPosition(0);
    text.SetPosition(0);
    text.FindUsage(&templ, kind);
    // Only the template is rewound here; the text keeps the position FindUsage left.
    templ.SetPosition(0);
    EWideString out;
    text.ReplaceUsage(&out, &templ, L"<%0%|%1%>", kind);
  }
  return 0;
}
