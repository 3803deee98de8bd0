// What a controller that holds a script instance answers, so that an item finds its controllers
// by the class they hold and hands scripts the instance's object.
#pragma once

namespace Calmeth {
class CMObject;
}
namespace Sorvath {
class LObject;
}

namespace MovenaGL {

class S3DScriptInstanceLookup {
 public:
  // The class name the controller was given; empty text when none.
  virtual const wchar_t *GetScriptClassText() const = 0;
  // The instance's object in that language with one more count taken, or null.
  virtual Calmeth::CMObject *HoldCalmethObject() = 0;
  virtual Sorvath::LObject *HoldSorvathObject() = 0;

 protected:
  ~S3DScriptInstanceLookup() = default;
};

}  // namespace MovenaGL
