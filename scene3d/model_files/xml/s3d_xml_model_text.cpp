/*
 * Converts between values and the text forms used in XML model files: number lists, colour lists,
 * flag names and matrices. The list readers stop at the first malformed item and return what they
 * have so far, so callers must check the count. The list writers separate items with spaces and
 * line breaks, both of which the readers skip. Apart from the constant flag tables nothing is
 * shared between calls.
 */
#include "scene3d/model_files/xml/s3d_xml_model_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL::xml_model {

// Goes through c_str, so text after an embedded null is lost. A failed conversion gives an empty
// string.
std::string UTF8Of(const std::wstring &text) {
  SSystem::SString string;
  string.AssignWide(text.c_str());
  SSystem::SByteArray bytes;
  const char *utf8 = string.GetUTF8(bytes);
  return utf8 != nullptr ? std::string(utf8) : std::string();
}

// Loops over these tables stop at the null name, so a new flag goes before that entry and the
// array size grows with it.
const FlagName kBoneFlags[4] = {{L"physics", 0x1}, {L"no_collision", 0x10}, {L"track_pos", 0x100}, {nullptr, 0}};
const FlagName kIKFlags[6] = {{L"min_bent", 0x1},       {L"max_bent", 0x2},        {L"bend_direction", 0x4},
                              {L"parent_axis", 0x8},    {L"ik_terminate", 0x8000}, {nullptr, 0}};

namespace {

// Control characters count as space, as do the no-break space and the byte order mark.
bool IsListSpace(char16_t c) { return c <= 32 || c == 0xA0 || c == 0xFEFF; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
int HexValue(char16_t c) {
  if (IsDigit(c)) return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

// Collects each number by hand, so words strtod would accept, such as "inf", end the list instead.
// "1 2x 3" gives 1 and 2: the 2 is kept, but nothing after the x is read.
std::vector<double> ReadNumbers(const char16_t *text, size_t length, uint64_t limit) {
  std::vector<double> out;
  size_t i = 0;
  while (out.size() < limit) {
    while (i < length && IsListSpace(text[i])) ++i;
    const size_t start = i;
    std::string number;
    if (i < length && (text[i] == u'+' || text[i] == u'-')) number.push_back(static_cast<char>(text[i++]));
    size_t digits = 0;
    while (i < length && IsDigit(text[i])) number.push_back(static_cast<char>(text[i++])), ++digits;
    if (i < length && text[i] == u'.') {
      number.push_back('.');
      ++i;
      while (i < length && IsDigit(text[i])) number.push_back(static_cast<char>(text[i++])), ++digits;
    }
    if (digits == 0) break;
    if (i < length && (text[i] == u'e' || text[i] == u'E')) {
      size_t j = i + 1;
      std::string exponent = "e";
      if (j < length && (text[j] == u'+' || text[j] == u'-')) exponent.push_back(static_cast<char>(text[j++]));
      // The exponent is taken only if a digit follows. For "2e" the index stays on the e, so 2 is
      // stored and the list ends.
      if (j < length && IsDigit(text[j])) {
        while (j < length && IsDigit(text[j]) && exponent.size() < 8) exponent.push_back(static_cast<char>(text[j++]));
        while (j < length && IsDigit(text[j])) ++j;
        number += exponent;
        i = j;
      }
    }
    // An item must end at white space or the end of the text.
    if (i < length && !IsListSpace(text[i])) {
      if (i == start) break;
      out.push_back(std::strtod(number.c_str(), nullptr));
      break;
    }
    out.push_back(std::strtod(number.c_str(), nullptr));
  }
  return out;
}

std::vector<uint32_t> ReadColours(const char16_t *text, size_t length, uint64_t limit) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (out.size() < limit) {
    while (i < length && IsListSpace(text[i])) ++i;
    if (i >= length || HexValue(text[i]) < 0) break;
    uint64_t value = 0;
    while (i < length && HexValue(text[i]) >= 0) value = (value << 4) | static_cast<uint64_t>(HexValue(text[i++]));
    // Keeps the low 32 bits: the nine digits 1FF00FF00 give FF00FF00.
    out.push_back(static_cast<uint32_t>(value));
    if (i < length && !IsListSpace(text[i])) break;
  }
  return out;
}

// Unknown names are ignored. "physics|track_pos" with kBoneFlags gives 0x101.
uint32_t ReadFlags(const SSystem::SString *text, const FlagName *table) {
  if (text == nullptr) return 0;
  uint32_t flags = 0;
  std::wstring name;
  const auto flush = [&] {
    for (const FlagName *entry = table; entry->name != nullptr; ++entry) {
      if (name == entry->name) flags |= entry->value;
    }
    name.clear();
  };
  for (uint32_t i = 0; i < text->GetLength(); ++i) {
    const char16_t c = text->GetText()[i];
    if (IsListSpace(c) || c == u',' || c == u'|') {
      flush();
    } else {
      name.push_back(static_cast<wchar_t>(c));
    }
  }
  // The last name has no separator after it and would be lost without this call.
  flush();
  return flags;
}

std::wstring FlagText(uint32_t flags, const FlagName *table) {
  std::wstring out;
  for (const FlagName *entry = table; entry->name != nullptr; ++entry) {
    // All bits of an entry must be set. Bits without a name in the table are dropped from the
    // text.
    if ((flags & entry->value) != entry->value) continue;
    if (!out.empty()) out += L" ";
    out += entry->name;
  }
  return out;
}

// Stricter than FirstText: a second child, even a comment, gives null. The result points into the
// element and lives no longer than it.
const SSystem::SString *SoleText(const SSystem::SXMLDocument *element) {
  if (element == nullptr || element->GetChildCount() != 1) return nullptr;
  const SSystem::SXMLDocument *child = element->GetChildAt(0);
  if (child == nullptr || (child->type != SSystem::SXMLDocument::xmlText && child->type != SSystem::SXMLDocument::xmlCDATA)) {
    return nullptr;
  }
  return &child->contents;
}

const SSystem::SString *FirstText(const SSystem::SXMLDocument *element) {
  if (element == nullptr) return nullptr;
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element->GetChildAt(i);
    if (child != nullptr && (child->type == SSystem::SXMLDocument::xmlText || child->type == SSystem::SXMLDocument::xmlCDATA)) {
      return &child->contents;
    }
  }
  return nullptr;
}

void ParseMatrixText(const SSystem::SString *text, float matrix[16]) {
  // Indices 0, 5, 10 and 15 are the diagonal. Fewer than 16 numbers leave this identity untouched,
  // never a half-filled matrix.
  for (int i = 0; i < 16; ++i) matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  if (text == nullptr) return;
  const std::vector<double> values = ReadNumbers(text->GetText(), text->GetLength(), 16);
  if (values.size() < 16) return;
  for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(values[i]);
}

// Writes a mantissa and a power of ten: 1250 gives 1.25 with "e+3", 0.02 gives 2 with "e-2". Zero
// keeps exponent 0 and gets no suffix.
std::string FormatReal(double value) {
  const double magnitude = std::fabs(value);
  double m = magnitude;
  int n = 0;
  if (std::isfinite(m)) {
    // These loops only find the exponent; their rounded scan value is thrown away.
    for (double scan = m; scan >= 10.0 && n < 99; scan /= 10.0) ++n;
    for (double scan = m; scan > 0.0 && scan < 1.0 && n > -99; scan *= 10.0) --n;
    // One division (or multiplication) by the power: a step of ten at a time rounds at every
    // step and moves a value that lies on a half of the last decimal to the other side.
    const auto scale = [&] { m = n >= 0 ? magnitude / std::pow(10.0, n) : magnitude * std::pow(10.0, -n); };
    scale();
    // Repeated steps can miscount by one near a power of ten, so the scaled mantissa is checked
    // again.
    if (m >= 10.0 && n < 99) ++n, scale();
    if (m > 0.0 && m < 1.0 && n > -99) --n, scale();
  }
  // The engine's fixed form with eight decimals: a mantissa it cannot scale (NaN, an
  // infinity) is its "0.0" (after the sign of a negative one), as every reader expects.
  SSystem::SString mantissa;
  mantissa.SetRealNumber(value < 0 ? -m : m, 8);
  std::string out;
  for (uint64_t i = 0; i < mantissa.GetLength(); ++i) out.push_back(static_cast<char>(mantissa.GetText()[i]));
  if (n > 0) out += "e+" + std::to_string(n);
  if (n < 0) out += "e-" + std::to_string(-n);
  return out;
}

// Breaks the line after every k values; k of 0 means no breaks. Looking at the end of out avoids a
// leading space when appending.
void AppendRealList(std::string &out, const float *values, uint64_t count, uint64_t k) {
  bool lineStart = out.empty() || out.back() == '\n';
  for (uint64_t i = 0; i < count; ++i) {
    if (!lineStart) out += ' ';
    out += FormatReal(values[i]);
    lineStart = false;
    if (k != 0 && (i + 1) % k == 0) {
      out += '\n';
      lineStart = true;
    }
  }
}

void AppendIndexList(std::string &out, const uint32_t *values, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    out += std::to_string(values[i]);
    // Nine indices per line are three triangles.
    out += (i + 1) % 9 == 0 ? '\n' : ' ';
  }
}

void AppendColourList(std::string &out, const uint32_t *pairs, uint64_t vertices) {
  char text[16];
  for (uint64_t v = 0; v < vertices; ++v) {
    // The mask drops the top byte, so 0x80FF8000 is written as FF8000. It also keeps each number
    // at six digits, 14 characters with the terminator, which fits the buffer.
    std::snprintf(text, sizeof text, "%06X %06X", pairs[v * 2] & 0xFFFFFF, pairs[v * 2 + 1] & 0xFFFFFF);
    out += text;
    out += (v + 1) % 4 == 0 ? '\n' : ' ';
  }
}

}  // namespace MovenaGL::xml_model
