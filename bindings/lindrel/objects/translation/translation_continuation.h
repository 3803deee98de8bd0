// A translation longer than the page or area it is shown in. The script measures its progress
// in its own, untranslated text: it passes the tail of that text again after each page. So the
// sprite keeps the untranslated tail it answered and the rest of the translation, and a call
// whose text is that tail goes on with the rest instead of looking the tail up (which would
// show it untranslated, or lose the rest of the translation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace BVSTranslation {

class TranslationContinuation {
 public:
  // What one call shows for the script's text.
  struct Step {
    std::wstring shown;       // the text to lay out
    bool translated = false;  // shown is (the rest of) a translation
  };

  // The kept rest when the text is the tail the last call answered; else the text's
  // translation when the loaded patch has one; else the text itself.
  Step Begin(const std::wstring &script) const;
  // The count the script gets after `laidOut` characters of what Begin gave were taken, and
  // what is kept for the next call: a translation not wholly taken answers less than the
  // script's text, so the script calls again with the tail it is then waiting for.
  int64_t Finish(const Step &step, const std::wstring &script, size_t laidOut);
  // Forgets a kept rest (the page or sprite was emptied, or the output failed).
  void Reset();

  bool Pending() const { return pending_; }
  const std::wstring &KeptTail() const { return tail_; }
  const std::wstring &KeptRest() const { return rest_; }

 private:
  bool pending_ = false;
  std::wstring tail_;  // the untranslated text the next call is expected to pass
  std::wstring rest_;  // what of the translation was not shown yet
};

}  // namespace BVSTranslation
