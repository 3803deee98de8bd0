// The progress dialog. There is no native dialog window on this platform: every call is
// accepted with a warning, the dialog reports itself cancelled so that no caller waits for a
// user, and its message box really goes to the host.
#pragma once

#include "system/platform/s_progressive_user_interface.h"

namespace SSystem {

class SProgressiveDialog : public SProgressiveUserInterface {
  BSL_DECLARE_RUNTIME_CLASS(SProgressiveDialog)

 public:
  SProgressiveDialog() = default;
  ~SProgressiveDialog() override;

  void Create() override;
  void Close() override;
  void SetCaption(const wchar_t *caption) override;
  void SetMessage(const wchar_t *message) override;
  void SetStatus(int64_t position, int64_t total) override;
  bool IsCanceled() override { return true; }
  int32_t MessageBox(const wchar_t *message, const wchar_t *caption, uint32_t type) override;

 private:
  // Create was asked for: the destructor's close has something to say only then (every game
  // environment owns a dialog it never shows).
  bool createAsked_ = false;
};

}  // namespace SSystem
