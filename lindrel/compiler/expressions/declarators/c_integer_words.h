// The C integer words of the option "c style basic type", shared by the declarator reader and
// the type-description reader so that both read "unsigned int" as one type.
#pragma once

#include "lindrel/compiler/front/bvs_compiler.h"

namespace BVSDeclarators {

// Turns "signed"/"unsigned", "char", "short", "long" and "int" in `name` (its first token,
// read just before `stream`'s position) into the type word they mean, reading the words that
// belong to it; any other name is left as it is. Only for a compiler with the option on.
void TranslateCIntegerWords(const BVSCompiler& compiler, BVSCompiler::EQualifiedName& name, BVSSourceStream& stream);

}  // namespace BVSDeclarators
