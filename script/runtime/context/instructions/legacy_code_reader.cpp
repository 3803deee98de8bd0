/*
 * Holds the message text for an instruction reference outside the code area.
 */
#include "script/runtime/context/instructions/legacy_code_reader.h"

namespace BVSLegacy {

const char kOutsideCode[] = "命令がコード領域の外を参照しています。";

}  // namespace BVSLegacy
