// Which text of the game's message sprites is the message on screen, and which is the name.
#include <algorithm>
#include <exception>

#include "host/engine_session.h"
#include "host/engine_text_hooks.h"
#include "host/host_clock.h"
#include "host/session_registry.h"
#include "host/utf8_text.h"

namespace PDRuxalTez {

namespace {

// A sprite's first text is held this long before it counts as the message. A short single line is
// held five times as long, since it may turn out to be the name for another sprite's text.
constexpr std::int64_t kHoldNs = 300'000'000;
constexpr std::int64_t kShortHoldNs = 1'500'000'000;

}  // namespace

bool IsShortSingleLine(const std::string &utf8) {
  // The limit is in bytes: 48 bytes are 16 characters of three bytes each. An empty text also
  // counts as short.
  return utf8.size() <= 48 && utf8.find('\n') == std::string::npos;
}

// Walks the code points once, copying plain ones and consuming commands that start with a
// backslash. Every branch moves forward or ends the loop, and a command cut off by the end of the
// text adds nothing more than the text it has already copied.
std::string MessagePlainText(const std::uint32_t *t, std::size_t n) {
  std::string out;
  if (t == nullptr) return out;
  // Skips past the next ':' (a command with parameters).
  auto drop_to_colon = [&](std::size_t i) {
    while (i < n && t[i] != ':') ++i;
    return i < n ? i + 1 : n;
  };
  std::size_t i = 0;
  while (i < n) {
    if (t[i] != '\\') {
      AppendUtf8(out, t[i]);
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    const std::uint32_t c = t[i + 1];
    if (c == '\\') {
      out.push_back('\\');
      i += 2;
    } else if (c == 'b' || c == 'i') {
      i += 2;
    } else if (c == 'f') {
      if (i + 2 >= n) break;
      // "\f;20:Hi" and "\f2Hi" both give "Hi": with a semicolon the command runs to the colon,
      // otherwise it is one character long.
      i = t[i + 2] == ';' ? drop_to_colon(i + 2) : i + 3;
    } else if (c == 'n') {
      if (i + 2 >= n) break;
      const std::uint32_t d = t[i + 2];
      if (d == ':') {
        out.push_back('\n');
        i += 3;
      } else if (d == ';') {
        // The text up to the colon is kept without its semicolons, so "\n;a;b:c" gives "abc".
        std::size_t j = i + 3;
        while (j < n) {
          if (t[j] == ':') {
            ++j;
            break;
          }
          if (t[j] != ';') AppendUtf8(out, t[j]);
          ++j;
        }
        i = j;
      } else {
        i += 3;
      }
    } else if (c == 'r' && i + 2 < n && t[i + 2] == ';') {
      // The first part is kept and the second dropped: "\r;ab;cd:e" gives "abe".
      std::size_t j = i + 3;
      while (j < n && t[j] != ';') AppendUtf8(out, t[j++]);
      i = drop_to_colon(j);
    } else {
      // Other commands are skipped up to their colon; when there is none, the rest of the text is
      // dropped.
      i = drop_to_colon(i + 1);
    }
  }
  while (!out.empty() && (out.back() == '\t' || out.back() == '\n' || out.back() == '\r' ||
                          out.back() == ' ')) {
    out.pop_back();
  }
  return out;
}

void EngineSession::CommitMessage(const void *sprite, const std::string &text, const std::string &name) {
  // The sprite is taken over even when the text is unchanged, but the count and the name move only
  // with a new text. The session mutex must be held.
  committed_message_sprite = sprite;
  if (text != message_text) {
    ++message_count;
    message_text = text;
    message_name = name;
  }
}

void EngineSession::CommitDueMessage(std::int64_t now) {
  if (!message_pending) return;
  // Nothing here runs on a timer: a due message is committed when this is next called. A short
  // line pending since 0 s stays at 1.4 s and is committed at 1.5 s.
  if (now - pending_message_time >= (pending_message_short ? kShortHoldNs : kHoldNs)) {
    CommitMessage(pending_message_sprite, pending_message_text, pending_message_name);
    message_pending = false;
  }
}

// A null text means the sprite is gone. The sprite's address serves only as an identity and is not
// read through.
void EngineSession::TrackMessageText(const void *sprite, const std::uint32_t *text, std::size_t count) {
  const bool gone = text == nullptr;
  const std::string plain = gone ? std::string() : MessagePlainText(text, count);
  const std::int64_t now = MonotonicNs();
  std::lock_guard<std::mutex> lock(mutex);
  // Runs before the new text is looked at, so a message whose hold is over is committed and not
  // replaced by it.
  CommitDueMessage(now);

  auto find_record = [this](const void *which) -> MessageSpriteRecord * {
    for (auto &r : message_sprites) {
      if (r.sprite == which) return &r;
    }
    return nullptr;
  };

  if (gone) {
    // The record goes with the sprite, so a later sprite at the same address starts with no
    // history. A committed text stays the message; only its sprite is forgotten.
    for (auto it = message_sprites.begin(); it != message_sprites.end(); ++it) {
      if (it->sprite == sprite) {
        message_sprites.erase(it);
        break;
      }
    }
    if (message_pending && pending_message_sprite == sprite) message_pending = false;
    if (committed_message_sprite == sprite) committed_message_sprite = nullptr;
    return;
  }

  MessageSpriteRecord *record = find_record(sprite);
  if (record == nullptr) {
    message_sprites.push_back(MessageSpriteRecord{sprite, {}, 0, false});
    record = &message_sprites.back();
  }
  const std::string old_text = record->last_text;
  record->last_text = plain;
  // The empty text has already been stored as last_text, so the same line set again after clearing
  // counts as a change.
  if (plain.empty()) return;

  if (plain == old_text) {
    if (sprite == committed_message_sprite) {
      message_text = plain;
    } else if (message_pending && pending_message_sprite == sprite) {
      pending_message_text = plain;
      pending_message_short = pending_message_short && IsShortSingleLine(plain);
    }
    return;
  }
  // Once marked as a name box, a sprite supplies names until its record is erased; its texts no
  // longer become messages.
  if (record->name_box) {
    pending_name = plain;
    pending_name_set = true;
    return;
  }
  std::string name = pending_name_set ? pending_name : std::string();
  // A name is used once, by the next changed text of a message sprite, even if that text is then
  // dropped.
  pending_name_set = false;

  // Sprite A holds the pending short line "Guard" and sprite B brings a long line: A becomes a
  // name box and "Guard" the name of B's text, unless a name was already waiting. Clearing the
  // pending state also keeps B from being dropped below.
  if (message_pending && pending_message_sprite != sprite && pending_message_short &&
      (record->changes_seen > 0 || !IsShortSingleLine(plain))) {
    if (MessageSpriteRecord *box = find_record(pending_message_sprite)) box->name_box = true;
    if (name.empty()) name = pending_message_text;
    message_pending = false;
  }

  const std::int32_t k = record->changes_seen++;
  if (k < 1) {
    // First texts of two sprites within one hold cancel each other, and further first texts are
    // dropped until 300 ms pass without one. A dropped text has still raised changes_seen, so the
    // sprite's next change is committed at once.
    if (now < next_message_time || (message_pending && pending_message_sprite != sprite)) {
      message_pending = false;
      next_message_time = now + kHoldNs;
    } else {
      message_pending = true;
      pending_message_sprite = sprite;
      pending_message_text = plain;
      pending_message_name = name;
      pending_message_time = now;
      // A text that comes with a name is not itself a name, so it gets the shorter hold.
      pending_message_short = name.empty() && IsShortSingleLine(plain);
    }
    return;
  }
  // A second text proves the first was a message, so the first is committed before it and both are
  // counted.
  if (message_pending && pending_message_sprite == sprite) {
    CommitMessage(pending_message_sprite, pending_message_text, pending_message_name);
    message_pending = false;
  }
  CommitMessage(sprite, plain, name);
}

void EngineSession::NoteSpriteItemText(const std::uint32_t *text) {
  std::string utf8;
  if (text != nullptr) {
    for (const std::uint32_t *p = text; *p != 0; ++p) AppendUtf8(utf8, *p);
  }
  std::lock_guard<std::mutex> lock(mutex);
  // Each short text replaces the waiting name; a null or empty one leaves an empty name waiting.
  if (IsShortSingleLine(utf8)) {
    pending_name = utf8;
    pending_name_set = true;
  }
}

void OnMessageSpriteText(const void *message_sprite, const std::uint32_t *text, std::size_t count) {
  // Exceptions end here and do not reach the caller; without a live session the text is ignored.
  try {
    if (EngineSession *s = LiveSession()) s->TrackMessageText(message_sprite, text, count);
  } catch (...) {
  }
}

void OnSpriteItemText(const std::uint32_t *text) {
  try {
    if (EngineSession *s = LiveSession()) s->NoteSpriteItemText(text);
  } catch (...) {
  }
}

void BoxFilter(const std::uint8_t *src, std::uint32_t W, std::uint32_t H, std::uint8_t *dst,
               std::uint32_t width, std::uint32_t height) {
  for (std::uint32_t d = 0; d < height; ++d) {
    const std::uint32_t r0 = static_cast<std::uint32_t>(std::uint64_t{H} * d / height);
    // The lower bound of one row keeps the area above zero when enlarging. Reducing 5 rows to 2
    // averages rows 0 to 1, then 2 to 4; the 64-bit products keep the multiplication from
    // overflowing.
    const std::uint32_t r1 =
        std::max(static_cast<std::uint32_t>(std::uint64_t{H} * (d + 1) / height), r0 + 1);
    for (std::uint32_t i = 0; i < width; ++i) {
      const std::uint32_t c0 = static_cast<std::uint32_t>(std::uint64_t{W} * i / width);
      const std::uint32_t c1 =
          std::max(static_cast<std::uint32_t>(std::uint64_t{W} * (i + 1) / width), c0 + 1);
      std::uint64_t sum[3] = {0, 0, 0};
      for (std::uint32_t r = r0; r < r1; ++r) {
        const std::uint8_t *row = src + std::size_t{r} * W * 4;
        for (std::uint32_t c = c0; c < c1; ++c) {
          sum[0] += row[c * 4];
          sum[1] += row[c * 4 + 1];
          sum[2] += row[c * 4 + 2];
        }
      }
      const std::uint64_t area = std::uint64_t{r1 - r0} * (c1 - c0);
      std::uint8_t *out = dst + (std::size_t{d} * width + i) * 4;
      out[0] = static_cast<std::uint8_t>(sum[0] / area);
      out[1] = static_cast<std::uint8_t>(sum[1] / area);
      out[2] = static_cast<std::uint8_t>(sum[2] / area);
      out[3] = 255;
    }
  }
}

bool CopyLatestFrameScaled(std::uint8_t *destination, std::int32_t width, std::int32_t height) {
  if (destination == nullptr || width <= 0 || height <= 0) return false;
  try {
    EngineSession *s = LiveSession();
    if (s == nullptr) return false;
    // Held until the scaling is done, so code that changes the buffers under this mutex cannot do
    // so during the copy.
    std::lock_guard<std::mutex> lock(s->mutex);
    const bool back_newer = s->back_sequence > s->front_sequence;
    const auto &pixels = back_newer ? s->back_buffer : s->front_buffer;
    const std::int32_t w = back_newer ? s->back_width : s->front_width;
    const std::int32_t h = back_newer ? s->back_height : s->front_height;
    // The size is checked before scaling because BoxFilter reads width times height times 4 bytes
    // unchecked. A refusal leaves the destination untouched.
    if (w <= 0 || h <= 0 || pixels.size() < std::size_t(w) * std::size_t(h) * 4) return false;
    BoxFilter(pixels.data(), w, h, destination, width, height);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace PDRuxalTez
