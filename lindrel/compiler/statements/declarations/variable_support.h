// The working values of one Variable statement and the three kinds of declarator it ends in.
#pragma once

#include "base/e_wide_string.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/compiler_token.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace stmtdecl {

struct VariableDeclaration {
  bool isStatic = false;
  bool shared = false;
  bool naked = false;
  bool objected = false;
  bool memberNaked = false;  // "naked" written on a member (only warned about)
  BVSTypeInfo type;
};

struct VariableDeclarator {
  VariableDeclarator() = default;
  VariableDeclarator(const VariableDeclarator&) = delete;
  VariableDeclarator& operator=(const VariableDeclarator&) = delete;
  ~VariableDeclarator() { delete value; }

  EWideString name;          // as written, qualified when written so
  bool naked = false;
  BVSTypeInfo operand;       // the variable: the type with its own prototype and array sizes
  BVSObject* value = nullptr;  // the converted constant initial value (owned)
  bool runtime = false;      // the initialiser at the stream's position is compiled as code
};

// Each returns null or the statement's message. A declarator whose initialiser is compiled
// as code reads the separator after it into `separator`.
const char* DeclareGlobalDeclarator(BVSCompiler& c, VariableDeclaration& d, VariableDeclarator& v,
                                    BVSSourceStream& stream, BVSCompilerToken& separator);
const char* DeclareMemberDeclarator(BVSCompiler& c, VariableDeclaration& d, VariableDeclarator& v);
const char* DeclareLocalDeclarator(BVSCompiler& c, VariableDeclaration& d, VariableDeclarator& v,
                                   BVSSourceStream& stream, BVSCompilerToken& separator);

}  // namespace stmtdecl
