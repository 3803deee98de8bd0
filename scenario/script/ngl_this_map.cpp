#include "scenario/script/ngl_this_map.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_dynamic_object.h"

namespace SellundraGL {

namespace {

// A map whose read of a name it lacks would make that name its own entry: a name lookup
// through "this" would then find every class and global as a new, undefined member.
class ThisMap : public Calmeth::CMDynamicObject {
 public:
  using CMDynamicObject::CMDynamicObject;

  Calmeth::CMObject *GetMember(Calmeth::CMContext *ctx, const wchar_t *name) override {
    if (name != nullptr && ctx != nullptr && !LockedHasMember(name) && MachineKnows(*ctx, name)) return nullptr;
    return CMDynamicObject::GetMember(ctx, name);
  }

 private:
  static bool MachineKnows(Calmeth::CMContext &ctx, const wchar_t *name) {
    Calmeth::CMVirtualMachine *machine = ctx.GetMachine();
    if (machine == nullptr) return false;
    if (machine->FindClass(name) != nullptr) return true;  // classes are not counted
    uint32_t position = 0;
    Calmeth::CMObject *global = machine->FindOwnMember(name, position);
    if (global == nullptr) return false;
    ctx.ReleaseObject(global);
    return true;
  }
};

}  // namespace

NGLScriptValue NewThisMap(const NGLScriptContext &context) {
  if (context.language != 0 || context.calmeth == nullptr) return NGLScriptValue::NewMap(context);
  Calmeth::CMContext &ctx = *context.calmeth;
  Calmeth::CMClass *cls = ctx.FindClass(L"HashMap");
  if (cls == nullptr) return NGLScriptValue::NewMap(context);
  NGLScriptValue made;
  made.language = 0;
  made.calmethObject = ctx.NewPointer(new ThisMap(cls), cls);
  return made;
}

}  // namespace SellundraGL
