/*
 * Limits repeated error lines by keeping, per word, the time of the last line and a count of the
 * calls dropped since. A call takes the lock to decide and to update that record, then writes to
 * the SDL log after releasing it.
 */
#include "platform/sdl/audio/sound_log_throttle.h"

#include <SDL3/SDL_log.h>
#include <SDL3/SDL_timer.h>

#include <map>
#include <mutex>
#include <string>

namespace MovenaGL {

namespace {

constexpr uint64_t kReportEveryMs = 1000;

struct SoundReport {
  uint64_t lastMs = 0;
  uint64_t skipped = 0;
};

struct SoundReports {
  std::mutex mutex;
  std::map<std::string, SoundReport> byWord;
};

// Never destroyed: a feeder may still fail while the process exits.
SoundReports &Reports() {
  static auto *reports = new SoundReports();
  return *reports;
}

}  // namespace

bool LogSoundFailure(const char *word, const char *detail) {
  const char *shown = word != nullptr ? word : "";
  SoundReports &reports = Reports();
  const uint64_t now = SDL_GetTicks();
  uint64_t skipped = 0;
  {
    std::lock_guard<std::mutex> hold(reports.mutex);
    auto [it, fresh] = reports.byWord.try_emplace(shown);
    SoundReport &report = it->second;
    // The fresh test matters during the first second: at tick 400 a new word has lastMs 0, and 400
    // - 0 < 1000 would drop its first report.
    if (!fresh && now - report.lastMs < kReportEveryMs) {
      ++report.skipped;
      return false;
    }
    // Copied out before the reset, because the line is written outside the lock.
    skipped = report.skipped;
    report.lastMs = now;
    report.skipped = 0;
  }
  if (skipped == 0) {
    SDL_LogError(SDL_LOG_CATEGORY_AUDIO, "KestrinVantle SDL audio %s: %s", shown, detail != nullptr ? detail : "");
  } else {
    SDL_LogError(SDL_LOG_CATEGORY_AUDIO, "KestrinVantle SDL audio %s: %s (%llu more since the last report)", shown,
                 detail != nullptr ? detail : "", static_cast<unsigned long long>(skipped));
  }
  return true;
}

void ResetSoundFailureLogForTesting() {
  SoundReports &reports = Reports();
  std::lock_guard<std::mutex> hold(reports.mutex);
  reports.byWord.clear();
}

}  // namespace MovenaGL
