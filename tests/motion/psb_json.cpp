/*
 * Builds PSB value trees from JSON text, so tests can write metadata by hand. The parser's ordered
 * document is walked recursively, each JSON value becoming one PSB node, and PsbVariantFromJson
 * wraps the finished tree as a variant. Malformed text and excessive nesting leave as exceptions,
 * which JsonDecoder catches.
 */
#include "psb_json.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "motion/psb/psb_value_dispatch.h"

namespace motion_test {

namespace {

// Turns UTF-8 into UTF-16. The first byte gives the sequence length and each further byte adds six
// bits. Code points from 0x10000 need two units: 0x1F600 less 0x10000 is 0xF600, which gives
// 0xD83D and 0xDE00.
std::u16string Utf16(const std::string &s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int n;
    if (c < 0x80) cp = c, n = 1;
    else if (c < 0xE0) cp = c & 0x1F, n = 2;
    else if (c < 0xF0) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

// Deeper documents are refused: the conversion recurses.
constexpr int kMaxDepth = 256;

PSB::PSBValue::Ptr Convert(const nlohmann::ordered_json &j, int depth = 0) {
  using PSB::PSBValue;
  if (depth > kMaxDepth) throw std::runtime_error("document nested too deeply");
  switch (j.type()) {
    // Booleans are stored as the integers 1 and 0.
    case nlohmann::ordered_json::value_t::boolean: return PSBValue::MakeInteger(j.get<bool>() ? 1 : 0);
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned: return PSBValue::MakeInteger(j.get<int64_t>());
    case nlohmann::ordered_json::value_t::number_float: return PSBValue::MakeReal(j.get<double>());
    case nlohmann::ordered_json::value_t::string: return PSBValue::MakeString(Utf16(j.get<std::string>()));
    case nlohmann::ordered_json::value_t::array: {
      auto list = PSBValue::MakeList();
      for (const auto &e : j) list->elements().push_back(Convert(e, depth + 1));
      return list;
    }
    case nlohmann::ordered_json::value_t::object: {
      // Only an object whose sole member is "$octet" becomes an octet; with a second member it
      // stays a dictionary.
      if (j.size() == 1 && j.contains("$octet")) return PSBValue::MakeOctet(j["$octet"].get<std::vector<uint8_t>>());
      auto dict = PSBValue::MakeDictionary();
      for (const auto &[k, v] : j.items()) dict->Set(Utf16(k), Convert(v, depth + 1));
      return dict;
    }
    // A JSON null ends up here and becomes void.
    default: return PSBValue::MakeVoid();
  }
}

}  // namespace

PSB::PSBValue::Ptr PsbFromJson(const std::string &json) { return Convert(nlohmann::ordered_json::parse(json)); }

RXS::tRXSVariant PsbVariantFromJson(const std::string &json) { return PSB::PSBValueToVariant(PsbFromJson(json)); }

}  // namespace motion_test
