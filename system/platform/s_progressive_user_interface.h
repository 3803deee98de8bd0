// What long-running work reports its progress to (the progress dialog, the environment).
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {

class SProgressiveUserInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SProgressiveUserInterface)

 public:
  virtual void Create() = 0;
  virtual void Close() = 0;
  virtual void SetCaption(const wchar_t *caption) = 0;
  virtual void SetMessage(const wchar_t *message) = 0;
  virtual void SetStatus(int64_t position, int64_t total) = 0;
  virtual bool IsCanceled() = 0;
  virtual int32_t MessageBox(const wchar_t *message, const wchar_t *caption, uint32_t type) = 0;
};

}  // namespace SSystem
