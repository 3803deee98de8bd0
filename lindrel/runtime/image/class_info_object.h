// The object that stands for an instance of a class inside an image: a structure named by
// the class's full name (which it owns), whose class information is the class the image has
// under that name, or none.
#pragma once

#include "base/e_wide_string.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/structures/bvs_structure.h"

class BVSExecutionImage::BVSClassInfoObject : public BVSStructure {
  BSL_DECLARE_RUNTIME_CLASS(BVSClassInfoObject)

 public:
  BVSClassInfoObject(const wchar_t *fullName, BVSClassInfo *classInfo);
  ~BVSClassInfoObject() override;

  const EWideString &GetFullName() const { return fullName_; }
  // Elements as references, the same name and class; a class-less one also its names.
  BVSObject *Duplicate() override;

 private:
  EWideString fullName_;
};
