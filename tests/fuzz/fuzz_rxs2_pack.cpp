// fuzz-libs: ruxal_rxs2
// Pack and unpack templates: the first byte picks the direction, the bytes up to the first
// zero are the template (one character a byte), the rest the octet unpacked or, for pack, one
// string element after a few fixed ones. Errors are fine; crashes, hangs and leaks are not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_octet_pack.h"
#include "rxs2/core/rxs_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  bool pack = data[0] & 1;
  size_t i = 1;
  std::u16string templ;
  while (i < size && data[i]) templ += char16_t(data[i++]);
  if (i < size) ++i;
  const uint8_t *rest = data + i;
  size_t restSize = size - i;
  try {
    RXS::tRXSVariant t = RXS::tRXSVariant::FromText(templ.c_str()), result;
    RXS::tRXSVariant *args[] = {&t};
    if (pack) {
      // Released on every path: a refused template throws.
      std::unique_ptr<RXS::iRXSDispatch2, void (*)(RXS::iRXSDispatch2 *)> a(
          RXS::CreateArrayObject(), [](RXS::iRXSDispatch2 *array) { array->Release(); });
      RXS::tRXSArrayNI *ni = RXS::GetArrayNI(a.get());
      ni->Items.push_back(RXS::tRXSVariant::FromInteger(-2));
      ni->Items.push_back(RXS::tRXSVariant::FromReal(1.5));
      ni->Items.push_back(RXS::tRXSVariant::FromText(u"QUJD"));
      std::u16string text(rest, rest + restSize);
      ni->Items.push_back(RXS::tRXSVariant::FromText(text.c_str()));
      RXS::PackArrayToOctet(args, 1, ni->Items, &result);
    } else {
      std::unique_ptr<RXS::tRXSOctetBlock, void (*)(RXS::tRXSOctetBlock *)> block(
          RXS::tRXSOctetBlock::Create(rest, uint32_t(restSize)), [](RXS::tRXSOctetBlock *octet) {
            if (octet != nullptr) octet->Release();
          });
      RXS::UnpackOctetToArray(block.get(), args, 1, &result);
    }
  } catch (const RXS::eRXSError &) {
  }
  return 0;
}
