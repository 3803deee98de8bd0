// Test metadata written as JSON, read into the PSB value tree. An object {"$octet": [bytes]}
// stands for an octet value.
#pragma once

#include <string>

#include "motion/psb/psb_value.h"
#include "rxs2/core/rxs_variant.h"

namespace motion_test {

PSB::PSBValue::Ptr PsbFromJson(const std::string &json);
// The tree's RXS2 view, as the set-up receives it.
RXS::tRXSVariant PsbVariantFromJson(const std::string &json);

}  // namespace motion_test
