// `BasicFormParser`: form documents (and the package they are read from) turned into images
// and formed sprites.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMBasicFormParserClass)

}  // namespace Calmeth
