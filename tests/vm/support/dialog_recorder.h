// Records the dialogs that reach the host ("caption|message") for a test's scope.
#pragma once

#include <string>
#include <vector>

#include "system/platform/host_dialog.h"

namespace vmtest {

class DialogRecorder {
 public:
  DialogRecorder() {
    Texts().clear();
    previous_ = SSystem::SetHostDialogHook(&Record);
  }
  // Recorders must end in reverse order of creation, or an older hook is put back over one still
  // in use.
  ~DialogRecorder() { SSystem::SetHostDialogHook(previous_); }
  DialogRecorder(const DialogRecorder &) = delete;
  DialogRecorder &operator=(const DialogRecorder &) = delete;

  // The hook gets no instance pointer, so the list is static: it outlives the recorder, and a
  // nested recorder empties what the outer one had gathered.
  static std::vector<std::string> &Texts() {
    static std::vector<std::string> texts;
    return texts;
  }

 private:
  static int32_t Record(const char *caption, const char *message, const SSystem::HostDialogButton *,
                        uint32_t) {
    Texts().push_back(std::string(caption) + "|" + message);
    return 0;
  }
  SSystem::HostDialogHook previous_;
};

}  // namespace vmtest
