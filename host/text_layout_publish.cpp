/*
 * Finishes a collected layout and stores it in the session under the layout mutex. Roles are
 * settled first, because the block ids are numbered per role, and both happen on the caller's own
 * vector before the lock is taken. Storing a layout discards the cached JSON and raises the
 * sequence, while the fingerprint kept beside it answers whether a later walk has anything new to
 * collect.
 */
#include "host/text_layout_publish.h"

#include <mutex>
#include <utility>

#include "host/engine_session.h"

namespace PDRuxalTez {

namespace {

// Marks the cached JSON as belonging to no sequence; the counter would have to reach its 64-bit
// maximum to collide.
constexpr std::uint64_t kNoLayoutDocument = ~std::uint64_t{0};

// The limit is in bytes, not characters: 16 characters of three UTF-8 bytes each already fill the
// 48.
bool IsShortLine(const std::string &text) { return text.size() <= 48 && text.find('\n') == std::string::npos; }

// A message window's name box is a second message sprite showing a short line.
void ApplyNameBoxRule(std::vector<TextLayoutBlock> &blocks) {
  std::size_t messages = 0, long_messages = 0;
  for (const TextLayoutBlock &b : blocks) {
    if (!b.from_message || b.role != "dialogue") continue;
    ++messages;
    if (!IsShortLine(b.utf8_text)) ++long_messages;
  }
  // Messages of 12 and 200 bytes make the first a speaker. Two short messages stay dialogue, since
  // nothing shows which one would be the name.
  if (messages <= 1 || long_messages == 0) return;
  for (TextLayoutBlock &b : blocks) {
    if (b.from_message && b.role == "dialogue" && IsShortLine(b.utf8_text)) b.role = "speaker";
  }
}

// Counters start at 0 for each role and follow block order, so an id can pass to another block
// when one before it goes away.
void NumberBlocks(std::vector<TextLayoutBlock> &blocks) {
  std::uint32_t speaker = 0, choice = 0, ui = 0, dialogue = 0;
  for (TextLayoutBlock &b : blocks) {
    if (b.role == "speaker") {
      b.block_id = "speaker-" + std::to_string(speaker++);
    } else if (b.role == "choice") {
      b.block_id = "choice-" + std::to_string(choice++);
    } else if (b.role == "ui") {
      b.block_id = "ui-" + std::to_string(ui++);
    } else {
      b.role = "dialogue";
      b.block_id = "dialogue-" + std::to_string(dialogue++);
    }
  }
}

}  // namespace

bool TextLayoutIsCurrent(EngineSession &session, std::uint64_t fingerprint) {
  std::lock_guard<std::mutex> lock(session.layout_mutex);
  return session.layout_valid && session.layout_fingerprint == fingerprint;
}

std::string LayoutSpeakerName(EngineSession &session) {
  std::lock_guard<std::mutex> lock(session.mutex);
  if (!session.message_name.empty()) return session.message_name;
  if (session.pending_name_set) return session.pending_name;
  return std::string();
}

void PublishTextLayout(EngineSession &session, std::uint64_t fingerprint, std::int32_t canvas_width,
                       std::int32_t canvas_height, std::vector<TextLayoutBlock> blocks) {
  ApplyNameBoxRule(blocks);
  NumberBlocks(blocks);
  {
    std::lock_guard<std::mutex> lock(session.layout_mutex);
    session.layout_fingerprint = fingerprint;
    session.layout_valid = true;
    session.layout_canvas_width = canvas_width;
    session.layout_canvas_height = canvas_height;
    // Must be read before the swap, which leaves the old layout in `blocks`.
    const bool both_empty = session.layout_blocks.empty() && blocks.empty();
    session.layout_blocks.swap(blocks);
    if (!both_empty) {
      ++session.layout_sequence;
      session.layout_json_sequence = kNoLayoutDocument;
      session.layout_json.clear();
    }
  }
  // `blocks` now holds the old layout; it is freed here, outside the lock.
}

void ClearTextLayout(EngineSession &session) {
  std::vector<TextLayoutBlock> old;
  {
    std::lock_guard<std::mutex> lock(session.layout_mutex);
    // A second call finds no blocks and leaves the sequence alone.
    if (!session.layout_blocks.empty()) {
      old.swap(session.layout_blocks);
      ++session.layout_sequence;
      session.layout_json_sequence = kNoLayoutDocument;
      session.layout_json.clear();
    }
    session.layout_valid = false;
    session.layout_fingerprint = 0;
  }
  // Without this, a next walk with the same root, size, view and update count would return early
  // and publish nothing.
  session.layout_walk_mark.valid = false;
}

}  // namespace PDRuxalTez
