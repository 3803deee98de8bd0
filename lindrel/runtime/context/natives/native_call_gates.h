// The gates through which a native index of the image calls its function once bound: a
// system native of the context, a function of the built-in plug-in table, or an export of an
// environment module, which cannot run here.
#pragma once

#include "lindrel/runtime/context/bvs_context.h"

class BVSContext::NativeLindrelCallGate : public BVSContext::NativeCallGate {
 public:
  explicit NativeLindrelCallGate(SystemNative native) : native_(native) {}
  const char *Invoke(BVSContext *context, BVSArray &arguments) override;

 private:
  SystemNative native_;
};

class BVSContext::NativePluginCallGate : public BVSContext::NativeCallGate {
 public:
  explicit NativePluginCallGate(PluginFunction function) : function_(function) {}
  const char *Invoke(BVSContext *context, BVSArray &arguments) override;

 private:
  PluginFunction function_;
};

class BVSContext::NativeStdcallCallGate : public BVSContext::NativeCallGate {
 public:
  explicit NativeStdcallCallGate(const void *function) : function_(function) {}
  // Converts the arguments and reports the external call as failed; the function never runs.
  const char *Invoke(BVSContext *context, BVSArray &arguments) override;

 private:
  [[maybe_unused]] const void *function_;  // kept for the record only
};

namespace BVSNatives {

// "外部 API 呼び出しで例外エラーが発生しました。"
extern const char kExternalCallFailed[];
// "ネイティブ関数の呼び出しが不正です"
extern const char kInvalidNativeCall[];
// "ネイティブ関数が見つかりません"
extern const char kNativeNotFound[];

}  // namespace BVSNatives
