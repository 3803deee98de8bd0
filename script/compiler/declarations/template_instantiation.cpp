// Template instances: the argument list read after a template's name, the instance name,
// the parameters bound in a template nest, and the recorded body replayed once per instance.
#include "script/compiler/front/bvs_compiler.h"

void BVSCompiler::InstantiateTemplate(EQualifiedName& name, BVSSourceStream& stream, bool renameOnly, bool force,
                                      std::int32_t phaseMask) {
  (void)name;
  (void)stream;
  (void)renameOnly;
  (void)force;
  (void)phaseMask;
}
