#include "rxs2/compiler/rxs_conditional_evaluator.h"

#include "rxs_conditional_parser.hh"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_number_reader.h"
#include "rxs2/core/rxs_script_block.h"

namespace RXS {

namespace {

bool StartsName(char16_t c) { return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 255; }

}  // namespace

tRXSConditionalEvaluator::tRXSConditionalEvaluator(tRXS *engine, const char16_t *text, size_t length)
    : Engine(engine), text_(text, length) {}

int32_t tRXSConditionalEvaluator::Evaluate() {
  cursor_ = text_.c_str();
  Result = 0;
  RXSPP::parser parser(*this);
  if (parser.parse() != 0) ThrowError(RXSPPError().GetText());
  return Result;
}

int32_t tRXSConditionalEvaluator::Variable(int32_t nameIndex) const {
  return Engine ? Engine->GetConditionalVariable(Names[size_t(nameIndex)]) : 0;
}

int32_t tRXSConditionalEvaluator::Assign(int32_t nameIndex, int32_t value) {
  if (Engine) Engine->SetConditionalVariable(Names[size_t(nameIndex)], value);
  return value;
}

int32_t tRXSConditionalEvaluator::NextToken(int32_t *value) {
  *value = 0;
  while ((*cursor_ >= 9 && *cursor_ <= 13) || *cursor_ == 32) ++cursor_;
  const char16_t c = *cursor_;
  if (!c) return kEnd;
  auto two = [&](char16_t second, int32_t both, int32_t one) {
    if (cursor_[1] == second) {
      cursor_ += 2;
      return both;
    }
    ++cursor_;
    return one;
  };
  switch (c) {
    case u'!': return two(u'=', kNotEqual, kNot);
    case u'%': ++cursor_; return kModulo;
    case u'&': return two(u'&', kLogicalAnd, kBitAnd);
    case u'(': ++cursor_; return kLeftParen;
    case u')': ++cursor_; return kRightParen;
    case u'*': ++cursor_; return kMultiply;
    case u'+': ++cursor_; return kPlus;
    case u',': ++cursor_; return kComma;
    case u'-': ++cursor_; return kMinus;
    case u'/': ++cursor_; return kDivide;
    case u'<': return two(u'=', kLessEqual, kLess);
    case u'=': return two(u'=', kEqual, kAssign);
    case u'>': return two(u'=', kGreaterEqual, kGreater);
    case u'^': ++cursor_; return kBitXor;
    case u'|': return two(u'|', kLogicalOr, kBitOr);
    default: break;
  }
  if (c >= u'0' && c <= u'9') {
    tRXSVariant number;
    const char16_t *p = cursor_;
    try {
      if (!ReadNumberLiteral(number, p)) return kInvalid;
    } catch (const eRXSError &) {
      return kInvalid;
    }
    cursor_ = p;
    int64_t v = number.Type() == tRXSVariant::kReal ? RealToInt64(number.Real()) : number.AsInteger();
    *value = int32_t(uint32_t(uint64_t(v)));
    return kNumber;
  }
  if (StartsName(c)) {
    const char16_t *start = cursor_;
    while (StartsName(*cursor_) || (*cursor_ >= u'0' && *cursor_ <= u'9')) ++cursor_;
    Names.emplace_back(std::u16string(start, cursor_).c_str());
    *value = int32_t(Names.size() - 1);
    return kIdentifier;
  }
  ++cursor_;
  return kInvalid;
}

int32_t EvaluateConditionalExpression(tRXSScriptBlock *block, const char16_t *text, size_t length) {
  tRXSConditionalEvaluator evaluator(block ? block->Owner() : nullptr, text, length);
  return evaluator.Evaluate();
}

}  // namespace RXS
