// The base of every scenario object (the kernel, its threads and processors): the kernel it
// belongs to, and its state saved and restored as one XML element, which is also the body
// it writes into the graphics library's object stream.
#pragma once

#include <cstdint>

#include "common/movenagl/object/mgl_object.h"

namespace SSystem {
class SXMLDocument;
}  // namespace SSystem

namespace SellundraGL {

class NGLKernel;

class NGLObject : public MovenaGL::MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(NGLObject)

 public:
  // Body bytes above this are refused unread.
  static constexpr uint32_t kMaxStateBytes = 64u << 20;

  NGLObject() = default;
  ~NGLObject() override = default;

  // A 32-bit little-endian length, then the state element as UTF-8 XML.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  // 1 on a short or oversized body; otherwise what LoadState gives.
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  int32_t FinishLoading() override;

  virtual NGLKernel *GetKernel() { return nullptr; }
  virtual int32_t SaveState(SSystem::SXMLDocument *element, NGLKernel *kernel);
  virtual int32_t LoadState(SSystem::SXMLDocument *element, NGLKernel *kernel);
  virtual void OnLoaded(NGLKernel *kernel);
};

}  // namespace SellundraGL
