// The script structure File.State: the record a directory fills for one path, laid out as
// LFileState.
#pragma once

#include "sorvath/classes/l_object_classes.h"

namespace Sorvath {

class LFileStateStructure : public LStructureClass {
 public:
  using LStructureClass::LStructureClass;

  void ImportNativeClass() override;
};

}  // namespace Sorvath
