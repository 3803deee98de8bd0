// RuxalTez4.Sprite's registration: one record per native, linked into the process-wide list by
// the class's static initialiser, so every machine started afterwards binds them.
#include "bindings/sorvath/sprite/sprite_natives.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

// The records are neither const nor temporary: LNativeFuncRegistration gets them by non-const
// reference and machines started later still need them, so the array has static storage for the
// whole run. Each row pairs a UTF-32 script name with the address of its C++ function. The
// constructor is spelled RuxalTez4_Sprite_<init> for the script but RuxalTez4_Sprite_init in the
// symbol, because angle brackets cannot stand in a C++ identifier. Nothing compares the string
// with the symbol, so a mistyped name still compiles.
LNativeFuncEntry spriteNatives[] = {
    {U"RuxalTez4_Sprite_<init>", &sorvath_func_RuxalTez4_Sprite_init, nullptr},
    {U"RuxalTez4_Sprite_duplicate", &sorvath_func_RuxalTez4_Sprite_duplicate, nullptr},
    {U"RuxalTez4_Sprite_getParameter", &sorvath_func_RuxalTez4_Sprite_getParameter, nullptr},
    {U"RuxalTez4_Sprite_setParameter", &sorvath_func_RuxalTez4_Sprite_setParameter, nullptr},
    {U"RuxalTez4_Sprite_getDrawParamFlags", &sorvath_func_RuxalTez4_Sprite_getDrawParamFlags, nullptr},
    {U"RuxalTez4_Sprite_getSpriteFlags", &sorvath_func_RuxalTez4_Sprite_getSpriteFlags, nullptr},
    {U"RuxalTez4_Sprite_modifyDrawFlags", &sorvath_func_RuxalTez4_Sprite_modifyDrawFlags, nullptr},
    {U"RuxalTez4_Sprite_modifySpriteFlags", &sorvath_func_RuxalTez4_Sprite_modifySpriteFlags, nullptr},
    {U"RuxalTez4_Sprite_getUIFlag", &sorvath_func_RuxalTez4_Sprite_getUIFlag, nullptr},
    {U"RuxalTez4_Sprite_modifyUIFlag", &sorvath_func_RuxalTez4_Sprite_modifyUIFlag, nullptr},
    {U"RuxalTez4_Sprite_getPosition", &sorvath_func_RuxalTez4_Sprite_getPosition, nullptr},
    {U"RuxalTez4_Sprite_getPosition2D", &sorvath_func_RuxalTez4_Sprite_getPosition2D, nullptr},
    {U"RuxalTez4_Sprite_getCenterPosition", &sorvath_func_RuxalTez4_Sprite_getCenterPosition, nullptr},
    {U"RuxalTez4_Sprite_getImageCenter", &sorvath_func_RuxalTez4_Sprite_getImageCenter, nullptr},
    {U"RuxalTez4_Sprite_getZoom", &sorvath_func_RuxalTez4_Sprite_getZoom, nullptr},
    {U"RuxalTez4_Sprite_getRotation", &sorvath_func_RuxalTez4_Sprite_getRotation, nullptr},
    {U"RuxalTez4_Sprite_getTransparency", &sorvath_func_RuxalTez4_Sprite_getTransparency, nullptr},
    {U"RuxalTez4_Sprite_getFilterParameter", &sorvath_func_RuxalTez4_Sprite_getFilterParameter, nullptr},
    {U"RuxalTez4_Sprite_getFilter2Parameter", &sorvath_func_RuxalTez4_Sprite_getFilter2Parameter, nullptr},
    {U"RuxalTez4_Sprite_setPosition", &sorvath_func_RuxalTez4_Sprite_setPosition, nullptr},
    {U"RuxalTez4_Sprite_setPosition3D", &sorvath_func_RuxalTez4_Sprite_setPosition3D, nullptr},
    {U"RuxalTez4_Sprite_setPosition3D_1", &sorvath_func_RuxalTez4_Sprite_setPosition3D_1, nullptr},
    {U"RuxalTez4_Sprite_setCenterPosition", &sorvath_func_RuxalTez4_Sprite_setCenterPosition, nullptr},
    {U"RuxalTez4_Sprite_setZoom", &sorvath_func_RuxalTez4_Sprite_setZoom, nullptr},
    {U"RuxalTez4_Sprite_setRotation", &sorvath_func_RuxalTez4_Sprite_setRotation, nullptr},
    {U"RuxalTez4_Sprite_setTransparency", &sorvath_func_RuxalTez4_Sprite_setTransparency, nullptr},
    {U"RuxalTez4_Sprite_setFilterParameter", &sorvath_func_RuxalTez4_Sprite_setFilterParameter, nullptr},
    {U"RuxalTez4_Sprite_setFilter2Parameter", &sorvath_func_RuxalTez4_Sprite_setFilter2Parameter, nullptr},
    {U"RuxalTez4_Sprite_getClickableRect", &sorvath_func_RuxalTez4_Sprite_getClickableRect, nullptr},
    {U"RuxalTez4_Sprite_setClickableRect", &sorvath_func_RuxalTez4_Sprite_setClickableRect, nullptr},
    {U"RuxalTez4_Sprite_isVisible", &sorvath_func_RuxalTez4_Sprite_isVisible, nullptr},
    {U"RuxalTez4_Sprite_setVisible", &sorvath_func_RuxalTez4_Sprite_setVisible, nullptr},
    {U"RuxalTez4_Sprite_getPriority", &sorvath_func_RuxalTez4_Sprite_getPriority, nullptr},
    {U"RuxalTez4_Sprite_changePriority", &sorvath_func_RuxalTez4_Sprite_changePriority, nullptr},
    {U"RuxalTez4_Sprite_getID", &sorvath_func_RuxalTez4_Sprite_getID, nullptr},
    {U"RuxalTez4_Sprite_setID", &sorvath_func_RuxalTez4_Sprite_setID, nullptr},
    {U"RuxalTez4_Sprite_getRectangle", &sorvath_func_RuxalTez4_Sprite_getRectangle, nullptr},
    {U"RuxalTez4_Sprite_localToGlobal", &sorvath_func_RuxalTez4_Sprite_localToGlobal, nullptr},
    {U"RuxalTez4_Sprite_globalToLocal", &sorvath_func_RuxalTez4_Sprite_globalToLocal, nullptr},
    {U"RuxalTez4_Sprite_postUpdate", &sorvath_func_RuxalTez4_Sprite_postUpdate, nullptr},
    {U"RuxalTez4_Sprite_hasUpdate", &sorvath_func_RuxalTez4_Sprite_hasUpdate, nullptr},
    {U"RuxalTez4_Sprite_freezeFrameUpdate", &sorvath_func_RuxalTez4_Sprite_freezeFrameUpdate, nullptr},
    {U"RuxalTez4_Sprite_defrostFrameUpdate", &sorvath_func_RuxalTez4_Sprite_defrostFrameUpdate, nullptr},
};

// The lambda runs during static initialisation, and the bool exists to trigger it. Variables at
// namespace scope in one source file are initialised from top to bottom, so keeping this below
// spriteNatives means the records are filled before they are linked. Everything here has internal
// linkage, so a build that packs this object into a static library must force it into the link, or
// these rows are not registered.
const bool spriteRegistered = [] {
  // The loop variable has to be a reference: with a copy, the registration would be given a local
  // that dies at the end of the pass. The link object dies there too, so its lasting effect must
  // lie in the record and the list.
  for (LNativeFuncEntry &entry : spriteNatives) LNativeFuncRegistration link(entry);
  // The value carries no outcome; it just gives the bool something to be initialised with.
  return true;
}();

}  // namespace

}  // namespace Sorvath
