#include "lindrel/compiler/declarations/temporary_registers.h"

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"

namespace {

constexpr char kTooComplex[] = "計算式が複雑すぎます。レジスタが割り当てられませんでした。";
constexpr char kBadRegisterCount[] = "内部エラー：レジスタの割り当が不正です";
constexpr std::int32_t kFirstTempRegister = 16;
constexpr std::int32_t kMaxTempRegisters = 112;

}  // namespace

namespace declarations {

std::int32_t TakeTemporaryRegister(BVSCompiler& compiler) {
  if (compiler.TempRegisterCount > kMaxTempRegisters - 1) {
    compiler.RaiseError(kTooComplex, compiler.FileName.GetText(), compiler.LineNumber);
  }
  const std::int32_t reg = kFirstTempRegister + compiler.TempRegisterCount;
  ++compiler.TempRegisterCount;
  return reg;
}

void SetLastTemporaryRegister(BVSCompiler& compiler, BVSTypeInfo& operand) {
  if (compiler.TempRegisterCount < 1 || compiler.TempRegisterCount > kMaxTempRegisters) {
    compiler.RaiseError(kBadRegisterCount, compiler.FileName.GetText(), compiler.LineNumber);
  }
  operand.LocationBytes[0] = 0;
  operand.LocationRegisters[0] = -1;
  OperandLocation::SetInRegister(operand, kFirstTempRegister - 1 + compiler.TempRegisterCount);
}

bool ReleaseTemporaryRegisters(BVSCompiler& compiler, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (compiler.TempRegisterCount <= 0) {
      compiler.RaiseError(kBadRegisterCount, compiler.FileName.GetText(), compiler.LineNumber);
      return false;
    }
    --compiler.TempRegisterCount;
  }
  return true;
}

}  // namespace declarations
