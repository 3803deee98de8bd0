/*
 * Defines the runtime class record of the abstract font interface, based on SObject.
 */
#include "system/font/mgl_font_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(MovenaGL::MGLFontObject, "MovenaGL::MGLFontObject", SSystem::SObject)
