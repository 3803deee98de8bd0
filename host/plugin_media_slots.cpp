// Slots of the plug-in table that carry the running game's data: frames, audio, input, commands,
// display settings, the current message and frame-pacing figures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/plugin_instance.h"

namespace PDRuxalTez {

namespace {

// Moves the running game's data between the host and its session: pixels, sound and figures go
// out, while input, commands and display settings come in. Each slot turns the opaque handle into
// an instance, gives a neutral or error result when there is no session, and catches exceptions so
// that none crosses into the host. Input records pass through small mapping helpers that turn
// device codes into the key numbers pdruxal_input takes. The instance keeps the pointer position,
// held axis keys, wheel remainder and timing baselines between calls. Its mutex guards the last
// three, while the frame copy holds the session's mutex instead.
constexpr std::size_t kMaxKeyText = 4096;

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3; NaN and infinity give 0. The
// clamp works in double because a float cannot hold 2147483647 exactly, and the cast is undefined
// for a value outside the integer's range: 1e12 becomes 2147483647.
std::int32_t RoundCoordinate(float value) {
  if (!std::isfinite(value)) return 0;
  const double rounded = std::round(static_cast<double>(value));
  return static_cast<std::int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

// The position is remembered as sent, because relative motion (record type 9) adds its step to it.
// Callers bound the coordinates first.
void SendPointer(PluginInstance &instance, std::int32_t x, std::int32_t y) {
  instance.pointer_x = x;
  instance.pointer_y = y;
  pdruxal_pointer(instance.SessionHandle(), x, y);
}

// Absolute positions are held inside the current frame: with 1280 by 720, (1300.4, -3) becomes
// (1279, 0). Until a frame size is known only negative values are cut off.
void MovePointer(PluginInstance &instance, float fx, float fy) {
  std::int32_t x = RoundCoordinate(fx), y = RoundCoordinate(fy);
  const std::int32_t w = instance.session->frame_width.load();
  const std::int32_t h = instance.session->frame_height.load();
  if (w > 0 && h > 0) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
  } else {
    x = std::max(x, 0);
    y = std::max(y, 0);
  }
  SendPointer(instance, x, y);
}

// Typed text brings no key-up of its own, so the release follows at once and no key stays held.
void Tap(pdruxal_session *session, unsigned key) {
  pdruxal_input(session, key, 1);
  pdruxal_input(session, key, 0);
}

// Maps keyboard usage numbers to the key numbers PluginKeyOrText also sends, where letters and
// digits are their upper-case ASCII codes. Zero means the usage has no key, and the caller drops
// the record.
int KeyboardUsageKey(int usage) {
  // Usage 4 gives 65, 'A', and usage 29 gives 90, 'Z'.
  if (usage >= 4 && usage <= 29) return usage + 61;
  // Usage 30 gives 49, '1', and usage 38 gives 57, '9'. The second digit run, 89 to 97, lands on
  // the same keys.
  if (usage >= 30 && usage <= 38) return usage + 19;
  if (usage >= 58 && usage <= 69) return usage + 54;
  if (usage >= 89 && usage <= 97) return usage - 40;
  switch (usage) {
    // Zero comes after nine in both digit runs, so the offsets above would give 58 instead of 48;
    // it needs its own case.
    case 39: case 98: return 48;
    case 40: case 88: return 13;
    case 41: return 27;
    case 42: return 8;
    case 43: return 9;
    case 44: return 32;
    case 73: return 45;
    case 74: return 36;
    case 75: return 33;
    case 76: return 46;
    case 77: return 35;
    case 78: return 34;
    case 79: return 39;
    case 80: return 37;
    case 81: return 40;
    case 82: return 38;
    // The two usages of each modifier share one key number, so the session cannot tell them apart.
    case 224: case 228: return 17;
    case 225: case 229: return 16;
    case 226: case 230: return 18;
    default: return 0;
  }
}

// Several button numberings are accepted side by side, so 0, 23 and 96 all give 13. As with the
// keyboard, 0 means that nothing is sent.
int GamepadButtonKey(int code) {
  switch (code) {
    case 0: case 23: case 96: return 13;
    case 1: case 97: return 27;
    case 2: case 99: return 32;
    case 3: case 100: return 2;
    case 4: case 102: return 33;
    case 5: case 103: return 17;
    case 19: return 38;
    case 20: return 40;
    case 21: return 37;
    case 22: return 39;
    default: return 0;
  }
}

// The held axis keys and the wheel remainder change under the instance's mutex, as the
// lifecycle notices' release changes them; the session hears of a change after it is let go.
struct AxisKey {
  unsigned key;
  bool down;
};
// Records a key change only when the wanted state differs from the held one, so a steady axis
// sends nothing. Nothing is sent from here because the caller holds the mutex. The caller's array
// has two places, enough for the two directions of one axis.
void AxisEdge(bool now, bool &flag, unsigned key, AxisKey *edges, int &count) {
  if (now == flag) return;
  flag = now;
  edges[count++] = AxisKey{key, now};
}

}  // namespace

// Hands out the engine's own pixel pointer without copying. The record is zeroed before any check,
// so after a return of 0 the host finds null pixels and no size left from an earlier frame.
int PluginAcquireFrame(pd_plugin_instance *handle, pd_plugin_frame *frame) {
  try {
    if (frame != nullptr) std::memset(frame, 0, sizeof *frame);
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr || frame == nullptr) return 0;
    int w = 0, h = 0, stride = 0;
    std::uint64_t sequence = 0;
    const void *pixels = pdruxal_frame(instance->SessionHandle(), &w, &h, &stride, &sequence);
    if (pixels == nullptr || w <= 0 || h <= 0) return 0;
    frame->pixels = pixels;
    frame->width = w;
    frame->height = h;
    // Rows are given as packed, four bytes a pixel: a width of 1280 gives 5120.
    frame->stride = w * 4;
    frame->format = 1;
    frame->sequence = sequence;
    return 1;
  } catch (...) {
    return 0;
  }
}

// Returns the byte count of the frame, 0 when there is none yet, -2 when the buffer is too small
// and -1 without a session or on an exception. A null destination only asks for the size: 1280 by
// 720 gives 3686400. The frame may grow between that question and the copy, so a host must still
// expect -2.
int PluginCopyFramePixels(pd_plugin_instance *handle, void *destination, std::size_t size, int *width,
                          int *height) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return -1;
    EngineSession &session = *instance->session;
    // One hold of the mutex from the swap to the end of the copy: another frame call could
    // otherwise swap a newer frame in between, pairing one frame's size with another's pixels.
    std::lock_guard<std::mutex> lock(session.mutex);
    // Must come before the front fields are read, since it may replace the frame they describe.
    session.TakeNewestFrame();
    const int w = session.front_width, h = session.front_height;
    if (session.front_sequence == 0 || w <= 0 || h <= 0) return 0;
    // The size is written before the buffer is checked, so a host that gets -2 already knows what
    // to allocate for.
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    if (destination == nullptr) return static_cast<int>(bytes);
    if (size < bytes) return -2;
    // Keeps the copy from reading past the stored pixels if they are fewer than the size calls
    // for.
    if (session.front_buffer.size() < bytes) return 0;
    std::memcpy(destination, session.front_buffer.data(), bytes);
    return static_cast<int>(bytes);
  } catch (...) {
    return -1;
  }
}

void PluginMixAudio(pd_plugin_instance *handle, std::int16_t *samples, void *, int frames) {
  try {
    if (samples == nullptr || frames <= 0) return;
    PluginInstance *instance = PluginInstance::From(handle);
    // A frame is two 16-bit samples, four bytes: 512 frames take 2048 bytes.
    const std::size_t bytes = static_cast<std::size_t>(frames) * 4;
    if (instance == nullptr || instance->session == nullptr) {
      // Without a session the host would otherwise play whatever its buffer held before.
      std::memset(samples, 0, bytes);
      return;
    }
    pdruxal_mix_audio(instance->SessionHandle(), samples, frames);
    // Muted audio is still pulled so the game's sound keeps advancing.
    if (instance->muted != 0 || instance->in_background != 0) std::memset(samples, 0, bytes);
  } catch (...) {
  }
}

// Dispatches on the record's type and ignores unknown ones. Pointer records move the pointer
// before pressing or releasing, so the button acts at the new position. Wheel and axis records
// with a value that is not finite are dropped, as NaN would stay in the remainder for good.
void PluginInputRecord(pd_plugin_instance *handle, const pd_plugin_input_record *record) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr || record == nullptr) return;
    pdruxal_session *session = instance->SessionHandle();
    switch (record->type) {
      case 0:
      case 10:
        MovePointer(*instance, record->x, record->y);
        break;
      case 1:
        MovePointer(*instance, record->x, record->y);
        // Action 1 presses, 0 and 3 release, and other actions only move the pointer.
        if (record->action == 1) pdruxal_input(session, 1, 1);
        if (record->action == 0 || record->action == 3) pdruxal_input(session, 1, 0);
        break;
      case 2: {
        MovePointer(*instance, record->x, record->y);
        // Code 1 gives key 2, code 2 gives key 4, and other codes give key 1.
        const unsigned key = record->code == 1 ? 2 : (record->code == 2 ? 4 : 1);
        pdruxal_input(session, key, record->action != 0 ? 1 : 0);
        break;
      }
      case 3: {
        if (record->code != 0 || !std::isfinite(record->value)) break;
        int steps = 0;
        {
          std::lock_guard<std::mutex> lock(instance->mutex);
          // Fractions add up across records: a remainder of 0.75 plus 0.5 makes 1.25, which sends
          // 1 step and keeps 0.25. Truncation goes toward zero, so -1.25 sends -1 and keeps -0.25.
          // The clamp limits one record to 32 steps, and what exceeds it is lost.
          const float sum = std::clamp(instance->wheel_remainder + record->value, -32.0f, 32.0f);
          steps = static_cast<int>(std::trunc(sum));
          instance->wheel_remainder = sum - static_cast<float>(steps);
        }
        if (steps != 0) pdruxal_wheel(session, steps);
        break;
      }
      case 4:
      case 5: {
        const int key = record->type == 4 ? KeyboardUsageKey(record->code) : GamepadButtonKey(record->code);
        if (key != 0) pdruxal_input(session, static_cast<unsigned>(key), record->action != 0 ? 1 : 0);
        break;
      }
      case 6: {
        if (!std::isfinite(record->value)) break;
        // The axis acts as two keys with a dead zone between -0.5 and 0.5. Going from -1 to 1 in
        // one record gives two changes: 37 goes up and 39 goes down.
        const bool negative = record->value <= -0.5f, positive = record->value >= 0.5f;
        AxisKey edges[2];
        int count = 0;
        {
          std::lock_guard<std::mutex> lock(instance->mutex);
          // Both codes of a pair work on the same two flags, so the latest record of either
          // decides what is held.
          if (record->code == 0 || record->code == 15) {
            AxisEdge(negative, instance->axis_left, 37, edges, count);
            AxisEdge(positive, instance->axis_right, 39, edges, count);
          } else if (record->code == 1 || record->code == 16) {
            AxisEdge(negative, instance->axis_up, 38, edges, count);
            AxisEdge(positive, instance->axis_down, 40, edges, count);
          }
        }
        for (int i = 0; i < count; ++i) pdruxal_input(session, edges[i].key, edges[i].down ? 1 : 0);
        break;
      }
      case 7:
        // Goes straight to the session, so command 99 is not taken as the mute switch here as it
        // is in PluginCommand.
        pdruxal_command(session, record->code, record->action);
        break;
      case 9: {
        if (!std::isfinite(record->x) || !std::isfinite(record->y)) break;
        const std::int32_t w = instance->session->frame_width.load();
        const std::int32_t h = instance->session->frame_height.load();
        // Before a usable frame size is known, relative motion is bounded as if the frame were
        // 1280 by 720.
        const std::int64_t max_x = w < 2 ? 1279 : w - 1, max_y = h < 2 ? 719 : h - 1;
        // The sum is made in 64 bits because a position plus a large step could overflow 32. From
        // 1270 a step of 15.6 rounds to 16, and 1286 is held at 1279.
        const std::int64_t x = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(instance->pointer_x) + RoundCoordinate(record->x), 0, max_x);
        const std::int64_t y = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(instance->pointer_y) + RoundCoordinate(record->y), 0, max_y);
        SendPointer(*instance, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        break;
      }
      default:
        break;
    }
  } catch (...) {
  }
}

// Has two modes. While the game takes text input, the bytes go through as UTF-8 text with line
// breaks turned into taps of key 13. Otherwise only letters, digits, spaces and line breaks become
// key taps, and other bytes are dropped.
void PluginKeyOrText(pd_plugin_instance *handle, const char *utf8) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr || utf8 == nullptr) return;
    // The scan stops one byte past the limit, enough to tell that a text is too long. Such a text
    // is refused whole, since a cut could split a character.
    const std::size_t length = strnlen(utf8, kMaxKeyText + 1);
    if (length == 0 || length > kMaxKeyText) return;
    pdruxal_session *session = instance->SessionHandle();
    if (instance->session->text_input_active.load() != 0) {
      std::string collected;
      for (std::size_t i = 0; i < length; ++i) {
        const char c = utf8[i];
        if (c == '\n' || c == '\r') {
          // A CR LF pair counts as one line break: "ab\r\ncd" sends "ab", one tap of 13, then
          // "cd".
          if (c == '\r' && i + 1 < length && utf8[i + 1] == '\n') ++i;
          if (!collected.empty()) pdruxal_text(session, collected.c_str());
          collected.clear();
          Tap(session, 13);
        } else {
          collected += c;
        }
      }
      if (!collected.empty()) pdruxal_text(session, collected.c_str());
      return;
    }
    for (std::size_t i = 0; i < length; ++i) {
      const char c = utf8[i];
      unsigned key = 0;
      if (c == '\n' || c == '\r') {
        if (c == '\r' && i + 1 < length && utf8[i + 1] == '\n') ++i;
        key = 13;
      } else if (c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
        // Bytes of multi-byte UTF-8 characters fall outside these ranges whether char is signed or
        // not, so they give no key.
        key = static_cast<unsigned char>(c);
      } else if (c >= 'a' && c <= 'z') {
        key = static_cast<unsigned>(c - 'a' + 'A');
      }
      if (key != 0) Tap(session, key);
    }
  } catch (...) {
  }
}

void PluginReleaseAllInput(pd_plugin_instance *handle) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return;
    std::unique_lock<std::mutex> lock(instance->mutex);
    // Takes the lock over and returns with it released, which is why a unique_lock is used.
    ReleaseHeldInput(*instance, lock);
  } catch (...) {
  }
}

int PluginCommand(pd_plugin_instance *handle, int command, int flag) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return -1;
    // Muting stays in the instance, where PluginMixAudio reads it; the session is not told.
    if (command == 99) {
      instance->muted = flag != 0 ? 1 : 0;
      return 0;
    }
    return pdruxal_command(instance->SessionHandle(), command, flag);
  } catch (...) {
    return -1;
  }
}

// Scale and rate are handled separately. A scale that is not finite or not positive leaves the old
// one, a negative limit leaves the rate, and 0 asks for 60. The first two numbers are ignored.
int PluginDisplaySettings(pd_plugin_instance *handle, int, int, int frame_rate_limit, float text_scale) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return -1;
    if (std::isfinite(text_scale) && text_scale > 0.0f) {
      pdruxal_set_text_scale(instance->SessionHandle(), text_scale);
    }
    if (frame_rate_limit < 0) return 0;
    const int request = frame_rate_limit == 0 ? 60 : frame_rate_limit;
    // Kept because PluginStart applies the request again.
    instance->frame_rate_request = request;
    ApplyPluginFrameRate(instance->session, request);
    return 0;
  } catch (...) {
    return -1;
  }
}

// Returns 1 with the current message, or 0 with the outputs untouched when there is none. Each
// output may be null if the host does not want it.
int PluginDiagnostics(pd_plugin_instance *handle, std::uint64_t *message_count, char *name,
                      std::size_t name_size, char *text, std::size_t text_size) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return 0;
    auto record = std::make_unique<pdruxal_diagnostics_record>();
    std::memset(record.get(), 0, sizeof *record);
    pdruxal_diagnostics(instance->SessionHandle(), record.get());
    if (record->messageCount == 0 || record->messageText[0] == '\0') return 0;
    if (message_count != nullptr) *message_count = record->messageCount;
    auto copy = [](char *out, std::size_t size, const char *from, std::size_t from_size) {
      if (out == nullptr || size == 0) return;
      // Bounded by both the source field and the buffer, with one byte kept for the NUL: a size of
      // 8 turns "abcdefghij" into "abcdefg".
      const std::size_t n = std::min(strnlen(from, from_size), size - 1);
      std::memcpy(out, from, n);
      out[n] = '\0';
    };
    copy(name, name_size, record->messageName, sizeof record->messageName);
    copy(text, text_size, record->messageText, sizeof record->messageText);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Fills the record in stages, so an early return leaves valid state figures with intervals_valid
// still 0. The baselines in the instance make the estimate cover only intervals since the previous
// call; two readers would therefore take new intervals from each other.
void PluginFrameTiming(pd_plugin_instance *handle, pd_plugin_frame_timing *record) {
  try {
    if (record == nullptr) return;
    std::memset(record, 0, sizeof *record);
    record->size = 72;
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return;
    EngineSession &session = *instance->session;
    record->running = session.running.load();
    record->paused = session.paused.load();
    record->frames_read_back = session.frames_read_back.load();
    // A frame read back gives 8 even after the game has stopped; 4 means running with no frame
    // yet.
    record->status = record->frames_read_back > 0 ? 8 : (record->running != 0 ? 4 : 0);
    record->frame_width = session.frame_width.load();
    record->frame_height = session.frame_height.load();
    record->skip_held = session.skip_held.load();
    pdruxal_frame_timing_stats stats{};
    pdruxal_frame_timing(session.Handle(), &stats);
    const std::uint64_t n = stats.interval_count;
    if (n == 0 || !std::isfinite(stats.interval_mean_ms) || stats.interval_mean_ms <= 0.0) return;
    std::lock_guard<std::mutex> lock(instance->mutex);
    // The engine gives a mean, so the total is rebuilt from it: 120 intervals of 16.5 ms make
    // 1980000000 ns.
    const double product = static_cast<double>(n) * stats.interval_mean_ms * 1e6;
    std::uint64_t total = instance->timing_total_ns_seen;
    if (std::isfinite(product) && product > 0.0 && product < 1.8e19) {
      total = static_cast<std::uint64_t>(std::llround(product));
    }
    // A rebuilt total can come out slightly below the last one. It must not go back, because the
    // unsigned subtraction below would wrap to a huge value.
    total = std::max(total, instance->timing_total_ns_seen);
    std::uint64_t estimate = 0;
    // Without new intervals the estimate stays 0, and the division below never has a zero divisor.
    if (n > instance->timing_intervals_seen) {
      // Four new intervals and 80000000 ns more give an average of 20000000 ns.
      const std::uint64_t average =
          (total - instance->timing_total_ns_seen) / (n - instance->timing_intervals_seen);
      // A new maximum must belong to one of the new intervals, so its length is known and is
      // preferred to an average that would hide the stall.
      if (std::isfinite(stats.interval_max_ms) && stats.interval_max_ms > instance->timing_longest_ms_seen) {
        instance->timing_longest_ms_seen = stats.interval_max_ms;
        estimate = static_cast<std::uint64_t>(std::llround(stats.interval_max_ms * 1e6));
      } else if (stats.intervals_over_250ms > instance->timing_over_250_seen) {
        estimate = std::max<std::uint64_t>(250000000, average);
      } else if (stats.intervals_over_100ms > instance->timing_over_100_seen) {
        estimate = std::max<std::uint64_t>(100000000, average);
      } else if (stats.intervals_over_50ms > instance->timing_over_50_seen) {
        estimate = std::max<std::uint64_t>(50000000, average);
      } else {
        estimate = average;
      }
      // The count, total and counters move together, so the next call compares figures of the same
      // moment.
      instance->timing_intervals_seen = n;
      instance->timing_total_ns_seen = total;
      instance->timing_over_50_seen = stats.intervals_over_50ms;
      instance->timing_over_100_seen = stats.intervals_over_100ms;
      instance->timing_over_250_seen = stats.intervals_over_250ms;
    }
    record->interval_count = n;
    record->interval_total_ns = total;
    record->interval_estimate_ns = estimate;
    record->intervals_valid = 1;
  } catch (...) {
  }
}

}  // namespace PDRuxalTez
