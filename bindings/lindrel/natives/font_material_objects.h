// The font and the material that machine code holds: each object is a machine object and the
// engine object at once. The font keeps the last style applied so a saved heap makes the same
// font again; the material keeps nothing of its own (a loaded one has the defaults).
#pragma once

#include <cstdint>
#include <string>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "vm/objects/vm_object.h"

namespace BVSMovena2 {

class FontObject : public Object, public MovenaGL::MGLFont {
  BSL_DECLARE_RUNTIME_CLASS(FontObject)

 public:
  FontObject() = default;
  ~FontObject() override;

  const wchar_t *GetTypeName() const override;
  // Style-set flag, flags, size and the face name (length, units). 1 on a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *context) override;
  // Reads the same and, for a styled font, makes the font again. 1 on a short record.
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *context) override;

  // Records the style (also when no face serves it), then makes the font.
  int32_t CreateFont(const MovenaGL::MGLFontStyle &style) override;

  bool IsStyleSet() const { return styleSet_; }
  uint32_t GetStyleFlags() const { return styleFlags_; }
  uint32_t GetStyleSize() const { return styleSize_; }
  const std::u16string &GetFaceName() const { return faceName_; }

 private:
  bool styleSet_ = false;
  uint32_t styleFlags_ = 0;
  uint32_t styleSize_ = 0;
  std::u16string faceName_;
};

class MaterialObject : public Object, public MovenaGL::S3DMaterial {
  BSL_DECLARE_RUNTIME_CLASS(MaterialObject)

 public:
  MaterialObject() = default;
  ~MaterialObject() override;

  const wchar_t *GetTypeName() const override;

  // Stores a layer and remembers which image it holds, so that freeing the image empties the
  // layer (the material holds no reference of its own). A layer above 4 changes nothing.
  void SetLayerImage(bool back, MovenaGL::MGLImageObject *image, uint32_t layer, uint32_t flags, float apply,
                     float param1);
};

// Empties every material layer that holds the image; called as an image object is destroyed.
void ForgetMaterialTextures(MovenaGL::MGLImageObject *image);

}  // namespace BVSMovena2
