// fuzz-libs: ruxal_rxs2 onig
// A RegExp pattern and target: the bytes up to the first zero are the pattern, one character
// a byte; the next byte holds flags (bit 0 "g", bit 1 "i"); the rest, as UTF-16, the target.
// exec, replace and split run over it; errors are fine, crashes and hangs are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rxs2/classes/rxs_regexp.h"
#include "rxs2/core/rxs_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t i = 0;
  std::u16string pattern;
  while (i < size && data[i]) pattern += char16_t(data[i++]);
  if (i < size) ++i;
  uint8_t flagBits = i < size ? data[i++] : 0;
  std::u16string target;
  for (; i + 1 < size; i += 2) target += char16_t(data[i] | data[i + 1] << 8);
  std::u16string flags = std::u16string(flagBits & 1 ? u"g" : u"") + (flagBits & 2 ? u"i" : u"");
  auto *cls = new RXS::tRXSNC_RegExp;
  try {
    RXS::tRXSVariant p = RXS::tRXSVariant::FromText(pattern.c_str()), f = RXS::tRXSVariant::FromText(flags.c_str());
    RXS::tRXSVariant *args[] = {&p, &f};
    RXS::iRXSDispatch2 *re = nullptr;
    if (cls->CreateNew(0, nullptr, nullptr, &re, 2, args, cls) >= 0 && re) {
      RXS::tRXSVariant t = RXS::tRXSVariant::FromText(target.c_str()), with = RXS::tRXSVariant::FromText(u"<$&>"), r;
      RXS::tRXSVariant *one[] = {&t};
      RXS::tRXSVariant *two[] = {&t, &with};
      for (int k = 0; k < 3; ++k) re->FuncCall(0, u"exec", nullptr, &r, 1, one, re);
      re->FuncCall(0, u"replace", nullptr, &r, 2, two, re);
      re->FuncCall(0, u"split", nullptr, &r, 1, one, re);
      r.Clear();
      re->Release();
    }
  } catch (const RXS::eRXSError &) {
  }
  cls->Release();
  RXS::EndRegExp();
  return 0;
}
