// fuzz-libs: ruxal_motion ruxal_rxs2 ruxal_sdl3
// fuzz-sources: tests/motion/psb_json.cpp
// Motion controller records: the input is PSB metadata as JSON, then (after a NUL byte) a list
// of calls. The metadata goes through the value tree into a player entry's set-up; each call
// byte picks an update or a runtime call with the bytes after it as arguments; the record is
// then saved and the snapshot restored into a second record of the same metadata.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "motion/runtime/motion_player_entry.h"
#include "rxs2/core/rxs_error.h"
#include "tests/motion/psb_json.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;
constexpr size_t kMaxCalls = 256;

const char16_t *const kNames[] = {u"eye", u"brow", u"mouth", u"talk", u"blush", u"face", u"v", u"idle",
                                  u"head_lr", u"b_lr", u"loop", u""};

struct Args {
  const uint8_t *p;
  const uint8_t *end;
  uint8_t Byte() { return p < end ? *p++ : 0; }
  const char16_t *Name() { return kNames[Byte() % (sizeof kNames / sizeof kNames[0])]; }
  // Small values, negatives, and the odd extreme.
  double Number() {
    const uint8_t b = Byte();
    switch (b) {
      case 255: return 1e39;
      case 254: return -1e10;
      case 253: return __builtin_nan("");
      case 252: return __builtin_inf();
      default: return (double(b) - 64.0) / 8.0;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > kMaxInput) return 0;
  const uint8_t *nul = static_cast<const uint8_t *>(std::memchr(data, 0, size));
  const std::string json(reinterpret_cast<const char *>(data), nul ? size_t(nul - data) : size);
  Args args{nul ? nul + 1 : data + size, data + size};

  RXS::tRXSVariant resource;
  try {
    resource = motion_test::PsbVariantFromJson("{\"metadata\": " + json + "}");
  } catch (const std::exception &) {
    return 0;  // not JSON, or too deep
  }
  std::string error;
  auto entry = motion::PlayerEntry::Create(resource, RXS::tRXSVariant(), std::this_thread::get_id(), error);
  if (!entry) return 0;

  bool playing = false;
  for (size_t i = 0; i < kMaxCalls && args.p < args.end; ++i) {
    switch (args.Byte() % 11) {
      case 0: entry->Advance(args.Number(), error); break;
      case 1: {
        const char16_t *name = args.Name();
        const double v = args.Number(), d = args.Number(), e = args.Number();
        entry->SetVariable(name, v, d, e, error);
        break;
      }
      case 2: {
        const char16_t *name = args.Name();
        entry->PlayTimeline(name, args.Byte(), error);
        break;
      }
      case 3: entry->StopTimeline(args.Name(), error); break;
      case 4: entry->IsTimelinePlaying(args.Name(), playing, error); break;
      case 5: {
        const char16_t *name = args.Name();
        const double r = args.Number(), d = args.Number(), e = args.Number(), s = args.Number();
        entry->BlendTimeline(name, r, d, e, s, error);
        break;
      }
      case 6: entry->FinishTransitions(error); break;
      case 7: entry->SetPhysicsWeight(args.Number(), error); break;
      case 8: {
        const double x = args.Number(), y = args.Number(), d = args.Number(), e = args.Number();
        entry->SetCoordinate(x, y, d, e, error);
        break;
      }
      case 9: {
        const double s = args.Number(), d = args.Number(), e = args.Number();
        entry->SetScale(s, d, e, error);
        break;
      }
      default: entry->PrepareRender(error); break;
    }
  }

  try {
    const RXS::tRXSVariant snapshot = entry->record().SaveState();
    auto second = motion::PlayerEntry::Create(resource, RXS::tRXSVariant(), std::this_thread::get_id(), error);
    if (second) {
      second->record().RestoreState(snapshot);
      second->Advance(1.0, error);
    }
  } catch (const RXS::eRXSError &) {
  }
  return 0;
}
