// The class object "File": questions about a path, directory listings, and the few changes a
// script may make (delete, create directories, rename), all through the file openers.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMFileClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMFileClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
