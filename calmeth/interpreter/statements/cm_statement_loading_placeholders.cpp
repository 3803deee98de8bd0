// import, class, struct and function statements until the loading side defines them.
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

void CMContext::StatementImport(CMCodeStream &stream, int32_t code, CMObject *target) {
  StatementMisplaced(stream, code, target);
}

void CMContext::StatementClass(CMCodeStream &stream, int32_t code, CMObject *target) {
  StatementMisplaced(stream, code, target);
}

void CMContext::StatementFunction(CMCodeStream &stream, int32_t code, CMObject *target) {
  StatementMisplaced(stream, code, target);
}

}  // namespace Calmeth
