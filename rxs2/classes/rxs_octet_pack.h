// The template language that turns a list of values into bytes (Array.pack) and bytes back
// into a list (the "unpack" member of octet values).
#pragma once

#include <cstdint>
#include <vector>

#include "rxs2/core/rxs_octet_block.h"
#include "rxs2/core/rxs_items.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

struct tRXSPackItem {
  int32_t Kind;   // position of the letter in "aAbBcCdfhHiIlLnNpPsSvVuwxX@m"
  int32_t Count;  // -1 for "*"
};

std::vector<tRXSPackItem> ParsePackTemplate(const char16_t *text);

int32_t PackArrayToOctet(tRXSVariant **params, int32_t numparams, const tRXSItems &items,
                         tRXSVariant *result);
int32_t UnpackOctetToArray(const tRXSOctetBlock *octet, tRXSVariant **params, int32_t numparams,
                           tRXSVariant *result);

}  // namespace RXS
