// What the call compilers share: their messages, the by-reference test of naked parameters,
// argument placement and the scoped switch to naked emission.
#pragma once

#include <cstdint>

#include "lindrel/compiler/front/bvs_compiler.h"

namespace BVSCalls {

inline constexpr char kBadRegisterUse[] = "内部エラー：レジスタの割り当が不正です";

// Objects that naked functions take by reference: containers, strings and object classes
// (not naked classes, not enumerations on Integer or Real).
bool IsPassedByReference(BVSObject* type);

// A naked text (the address of 16-bit characters) given for a String parameter.
bool IsNakedTextFor(const BVSTypeInfo& parameter, const BVSTypeInfo& value);

// Naked mode: a naked text for a String parameter taken as `target` (the reference a naked call
// passes it by). An object function's crossing makes the String from the characters' address;
// a naked function is given a String made for the statement.
const char* PassNakedText(BVSCompiler& c, BVSTypeInfo& converted, const BVSPrototypeInfo& callee,
                          const BVSTypeInfo& target, BVSTypeInfo& text);

// Naked mode: the value into register `expected`, moved into the next temporary when it
// landed elsewhere; that temporary not being `expected` either is reported with `mismatch`
// (as a warning or as an error).
// A local read for the argument alone is loaded straight into that register unless `keepCached`
// (the argument list reads it again before the call: its cached register serves that read).
void PlaceInRegister(BVSCompiler& c, BVSTypeInfo& value, std::int32_t expected, const char* mismatch,
                     bool asWarning, bool keepCached = false);

// Whether the argument written from `start` to `end` of `text` is one name that the rest of the
// list, up to its closing parenthesis, names again before any call among its arguments.
bool NamedAgainInList(const wchar_t* text, std::uint32_t length, std::uint32_t start, std::uint32_t end);

// Object mode, after an argument for a reference parameter of a naked function was converted
// from `source`: a value that is not the caller's storage of the parameter's type is made a
// value of that type (a number of another type converted), and one that a reference or pointer
// result may name is held for the statement (it lives on while the result refers to it).
void HandValueToNakedReference(BVSCompiler& c, const BVSPrototypeInfo& callee, const BVSTypeInfo& parameter,
                               const BVSTypeInfo& source);

// Object mode: `value`, on top of the object stack, converted for parameter `index` of the naked
// function `callee` as an argument list converts a written argument, for the operands that
// operator functions take; `converted` is what crosses. Any other callee takes `value` as it is.
const char* ConvertForNakedParameter(BVSCompiler& c, const BVSPrototypeInfo& callee, std::uint32_t index,
                                     const BVSTypeInfo& value, BVSTypeInfo& converted);

// Object mode, a naked member function's call with its receiver `depth` entries below the top
// (under its arguments): a receiver that is a value of the statement (not the caller's
// storage) is handed over through a reference that holds it when the result may name it, as a
// value for a reference parameter is.
void HoldTemporaryReceiver(BVSCompiler& c, const BVSPrototypeInfo& callee, const BVSTypeInfo& receiver,
                           std::int32_t depth);

// Object mode: appends a little-endian 32-bit operand.
void Write32(BVSCompiler& c, std::uint32_t value);

// Whether a value of the declared type comes from the object stack as an object made for
// naked code ("object_pop_new"), which must be given back.
bool PopsMadeObject(std::uint32_t flags, BVSObject* type);

// Writes register-machine code from object mode for its lifetime: sets the naked mode and
// puts both it and the image compiler back however the scope is left.
class NakedEmission {
 public:
  explicit NakedEmission(BVSCompiler& c) : c_(c), mode_(c.NakedMode), output_(c.Output) { c.NakedMode = 1; }
  ~NakedEmission() {
    c_.NakedMode = mode_;
    c_.Output = output_;
  }
  NakedEmission(const NakedEmission&) = delete;
  NakedEmission& operator=(const NakedEmission&) = delete;

 private:
  BVSCompiler& c_;
  std::uint8_t mode_;
  BVSExecutionImageCompiler* output_;
};

}  // namespace BVSCalls
