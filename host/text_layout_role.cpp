/*
 * Picks a role for a text block by looking for keywords in the sprite id, and falls back on the
 * kind of text when none is found. The id is first folded to a short lower-case ASCII key, so the
 * keyword table needs one spelling per word.
 */
#include "host/text_layout_role.h"

#include <string>

namespace PDRuxalTez {

namespace {

struct RoleKeyword {
  const char *keyword;
  const char *role;
};

// Searched in this order; the first keyword found decides.
constexpr RoleKeyword kRoleKeywords[] = {
    {"name", "speaker"},    {"speaker", "speaker"}, {"chara", "speaker"},   {"select", "choice"},
    {"choice", "choice"},   {"branch", "choice"},   {"option", "choice"},   {"msg", "dialogue"},
    {"message", "dialogue"}, {"serif", "dialogue"}, {"dialog", "dialogue"},
};

// Characters outside printable ASCII are left out but still use up the 64 that are read, and the
// characters around them become neighbours in the key.
std::string IdKey(std::u32string_view id_text) {
  std::string key;
  const std::size_t n = id_text.size() < 64 ? id_text.size() : 64;
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = id_text[i];
    if (c >= U'A' && c <= U'Z') {
      key.push_back(static_cast<char>(c - U'A' + 'a'));
    } else if (c >= 0x20 && c <= 0x7E) {
      key.push_back(static_cast<char>(c));
    }
  }
  return key;
}

}  // namespace

const char *ClassifyBlockRole(std::u32string_view id_text, TextLayoutKind kind, std::string_view text,
                              std::string_view speaker_name) {
  const std::string key = IdKey(id_text);
  if (!key.empty()) {
    for (const RoleKeyword &k : kRoleKeywords) {
      // Table order settles ids with several keywords: "Message_Name" is a speaker, because "name"
      // is tried before "message".
      if (key.find(k.keyword) != std::string::npos) return k.role;
    }
  }
  switch (kind) {
    case TextLayoutKind::kMessage:
      return "dialogue";
    case TextLayoutKind::kTextSprite:
      return !speaker_name.empty() && text == speaker_name ? "speaker" : "ui";
    case TextLayoutKind::kButton:
      return "choice";
    case TextLayoutKind::kDrawnText:
      // The 16 is a byte count, so six characters of three bytes each already make 18 and read as
      // dialogue.
      return text.size() <= 16 && text.find('\n') == std::string_view::npos ? "ui" : "dialogue";
  }
  // Reached only by a kind value outside the cases above.
  return "ui";
}

}  // namespace PDRuxalTez
