// The text forms of the XML model file: number and colour lists in element text, flag names,
// matrices, and the writer's fixed real form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SSystem {
class SString;
class SXMLDocument;
}  // namespace SSystem

namespace MovenaGL::xml_model {

struct FlagName {
  const wchar_t *name;
  uint32_t value;
};
extern const FlagName kBoneFlags[4];  // ended by a null name
extern const FlagName kIKFlags[6];

// Up to `limit` numbers of the text; the list ends at the first item that is not a number.
std::vector<double> ReadNumbers(const char16_t *text, size_t length, uint64_t limit);
// Hexadecimal items without prefix, the low 32 bits of each.
std::vector<uint32_t> ReadColours(const char16_t *text, size_t length, uint64_t limit);
// Names split at white space, "," and "|"; unknown names add nothing.
uint32_t ReadFlags(const SSystem::SString *text, const FlagName *table);
std::wstring FlagText(uint32_t flags, const FlagName *table);

// The text of a list element: its one child when that is text (plain or CDATA), else none.
const SSystem::SString *SoleText(const SSystem::SXMLDocument *element);
// The first text child.
const SSystem::SString *FirstText(const SSystem::SXMLDocument *element);

// Sixteen numbers, else the identity.
void ParseMatrixText(const SSystem::SString *text, float matrix[16]);

// A file name or id as UTF-8, for log lines.
std::string UTF8Of(const std::wstring &text);

// One real as the writer spells it: a mantissa with 8 decimals and a decimal exponent.
std::string FormatReal(double value);
// The values, " " between them and a line feed after every k.
void AppendRealList(std::string &out, const float *values, uint64_t count, uint64_t k);
void AppendIndexList(std::string &out, const uint32_t *values, uint64_t count);
void AppendColourList(std::string &out, const uint32_t *pairs, uint64_t vertices);

}  // namespace MovenaGL::xml_model
