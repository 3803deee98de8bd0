#include "sorvath/compiler/operator_table.h"

#include <string_view>

namespace Sorvath {

const OperatorDesc s_OperatorTable[kOperatorCount] = {
    {0, U"+", 0x100, nullptr, U"add", 12, 14, 0, -1},
    {1, U"-", 0x100, nullptr, U"sub", 12, 14, 0, -1},
    {2, U"*", 0x100, nullptr, U"mul", 13, 14, 0, -1},
    {3, U"/", 0x100, nullptr, U"div", 13, 0, 0, -1},
    {4, U"%", 0x100, nullptr, U"mod", 13, 0, 0, -1},
    {5, U"&", 0x100, nullptr, U"and", 11, 0, 0, -1},
    {6, U"|", 0x100, nullptr, U"or", 10, 0, 0, -1},
    {7, U"^", 0x100, nullptr, U"xor", 9, 0, 0, -1},
    {8, U"~", 0x100, nullptr, U"not", 0, 14, 0, -1},
    {9, U">>", 0x100, nullptr, U"shr", 8, 0, 0, -1},
    {10, U"<<", 0x100, nullptr, U"shl", 8, 0, 0, -1},
    {11, U"==", 0x100, nullptr, U"eq", 7, 0, 0, -1},
    {12, U"!=", 0x100, nullptr, U"ne", 7, 0, 0, -1},
    {13, U"<=", 0x100, nullptr, U"le", 7, 0, 0, -1},
    {14, U"<", 0x100, nullptr, U"lt", 7, 0, 0, -1},
    {15, U">=", 0x100, nullptr, U"ge", 7, 0, 0, -1},
    {16, U">", 0x100, nullptr, U"gt", 7, 0, 0, -1},
    {17, U"===", 0x100, nullptr, U"eqp", 7, 0, 0, -1},
    {18, U"!==", 0x100, nullptr, U"nep", 7, 0, 0, -1},
    {19, U"&&", 0x100, nullptr, U"land", 6, 0, 0, -1},
    {20, U"||", 0x100, nullptr, U"lor", 5, 0, 0, -1},
    {21, U"!", 0x100, nullptr, U"lnot", 0, 14, 0, -1},
    {22, U"++", 0x101, nullptr, U"inc", 0, 14, 15, -1},
    {23, U"--", 0x101, nullptr, U"dec", 0, 14, 15, -1},
    {24, U"=", 0x101, nullptr, U"mov", 3, 0, 0, -1},
    {25, U":=", 0x101, nullptr, U"smov", 3, 0, 0, 24},
    {26, U"+=", 0x101, nullptr, U"sadd", 3, 0, 0, 0},
    {27, U"-=", 0x101, nullptr, U"ssub", 3, 0, 0, 1},
    {28, U"*=", 0x101, nullptr, U"smul", 3, 0, 0, 2},
    {29, U"/=", 0x101, nullptr, U"sdiv", 3, 0, 0, 3},
    {30, U"%=", 0x101, nullptr, U"smod", 3, 0, 0, 4},
    {31, U"&=", 0x101, nullptr, U"sand", 3, 0, 0, 5},
    {32, U"|=", 0x101, nullptr, U"sor", 3, 0, 0, 6},
    {33, U"^=", 0x101, nullptr, U"sxor", 3, 0, 0, 7},
    {34, U">>=", 0x101, nullptr, U"sshr", 3, 0, 0, 9},
    {35, U"<<=", 0x101, nullptr, U"sshl", 3, 0, 0, 10},
    {36, U"::", 0, nullptr, nullptr, 18, 14, 0, -1},
    {37, U".", 0, nullptr, nullptr, 17, 0, 0, -1},
    {38, U".*", 0, nullptr, nullptr, 16, 0, 0, -1},
    {39, U"(", 0, nullptr, nullptr, 19, 0, 0, -1},
    {40, U"[", 0x100, U"]", U"at", 19, 0, 0, -1},
    {41, U"instanceof", 0, nullptr, U"instanceof", 7, 0, 0, -1},
    {42, U"sizeof", 0, nullptr, U"sizeof", 0, 14, 0, -1},
    {43, U"new", 0, nullptr, U"new", 0, 14, 0, -1},
    {44, U"function", 0, nullptr, nullptr, 0, 14, 0, -1},
    {45, U"?", 0, nullptr, nullptr, 4, 0, 0, -1},
    {46, U":", 0, nullptr, nullptr, 4, 0, 0, -1},
    {47, U",", 0, nullptr, nullptr, 2, 0, 0, -1},
    {48, U";", 0, nullptr, nullptr, 0, 0, 1, -1},
};

int32_t FindOperatorIndex(const char32_t *symbol) {
  if (symbol == nullptr) return -1;
  const std::u32string_view wanted(symbol);
  for (const OperatorDesc &row : s_OperatorTable) {
    if (wanted == row.symbol) return static_cast<int32_t>(row.index);
  }
  return -1;
}

}  // namespace Sorvath
