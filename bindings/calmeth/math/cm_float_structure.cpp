/*
 * Joins class name, method name and a fixed text into one message and hands it to RaiseOnce.
 */
#include "bindings/calmeth/math/cm_float_structure.h"

namespace Calmeth {

CMObject *RaiseBadArgument(CMContext *ctx, const wchar_t *className, const wchar_t *method) {
  SSystem::SString message(className);
  message += L".";
  message += method;
  message += L" 関数の引数が不正です";
  return RaiseOnce(ctx, message.GetWideCharArray());
}

}  // namespace Calmeth
