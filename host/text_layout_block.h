// The text layout's records (blocks of on-screen text with one rectangle per character) and the
// steps that turn a sprite's laid-out letters into such a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/text_layout_types.h"

namespace PDRuxalTez {

inline constexpr std::size_t kMaxLayoutBlocks = 64;
inline constexpr std::size_t kMaxLayoutClusters = 2048;
inline constexpr std::size_t kMaxLayoutBlockText = 8192;

// One character (with its second code point, if any) of a block.
struct TextLayoutCluster {
  std::uint32_t s = 0;  // byte offset in the block's UTF-8 text where the character starts
  std::uint32_t e = 0;  // byte offset where it ends (exclusive)
  float x = 0.0f, y = 0.0f, w = 1.0f, h = 1.0f;  // canvas pixels; x and y may be negative
};

struct TextLayoutBlock {
  std::string block_id;      // empty until the blocks of one update are numbered
  std::string role;          // "speaker", "dialogue", "choice" or "ui"
  std::string writing_mode;  // "ltr", "rtl" or "vertical_rl"
  std::string utf8_text;     // characters separated by a space or a line feed
  std::vector<TextLayoutCluster> clusters;
  bool from_message = false;
};

// Where the glyphs of a block came from; decides the role when the sprite's id says nothing.
enum class TextLayoutKind { kMessage, kTextSprite, kButton, kDrawnText };

struct LayoutRect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

// What a walk knows of the sprite whose glyphs it adds.
struct LayoutSpriteView {
  LayoutAffine global = MovenaGL::kMGLIdentityAffine;  // sprite coordinates to canvas pixels
  std::u32string_view id_text;   // the sprite's id, as 4-byte characters
  std::int32_t buffer_width = 0;  // off-screen buffer size; used when the run is clipped to it
  std::int32_t buffer_height = 0;
};

// The canvas of one update and the speaker name that helps classify its blocks.
struct LayoutCanvas {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string_view speaker_name;
};

// 0x20 to 0x10FFFF, except DEL and the surrogates.
bool IsValidLayoutCodePoint(std::uint32_t code);

// Maps a glyph rectangle through g to its axis-aligned bounding box on a width x height canvas.
// False when the input or the result is not finite, the size is not positive, or the box lies
// wholly off the canvas. The box is not clamped to the canvas; sides below 1 become 1.
bool TransformGlyphRect(float x, float y, float w, float h, const LayoutAffine &g, std::int32_t width,
                        std::int32_t height, LayoutRect &out);

// Appends one character (and its valid second code point) with its separator to the block.
// Sets rtl when the character is Hebrew or Arabic.
void AppendCluster(const LayoutRect &rect, TextLayoutBlock &block, bool &rtl, std::uint32_t code,
                   std::uint32_t second_code, std::uint8_t separator);

// Gives a collected block its writing mode and role and appends it, unless it has no clusters.
void FinishLayoutBlock(TextLayoutBlock &&block, bool vertical, bool rtl, TextLayoutKind kind,
                       const LayoutSpriteView &sprite, const LayoutCanvas &canvas,
                       std::vector<TextLayoutBlock> &blocks);

// Adds the block of one glyph run (a text sprite, a button caption or text drawn into a buffer).
// With clip set, letters outside the sprite's buffer are left out.
void AddGlyphRunBlock(std::span<const GlyphRunRecord> run, bool vertical, TextLayoutKind kind, bool clip,
                      const LayoutSpriteView &sprite, const LayoutCanvas &canvas,
                      std::vector<TextLayoutBlock> &blocks);

}  // namespace PDRuxalTez
