// Whole Lindrel programs that use the script Sprite (the prelude declares the class): the
// records its methods read, as a game declares them, and a run that installs the script
// objects first.
#pragma once

#include <string>

#include "bindings/lindrel/objects/install_script_objects.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "tests/lindrel/compiler/support/whole_program.h"

namespace spritetest {

// The records the Sprite's methods read and write, as a game declares them.
inline const wchar_t kSpriteDeclarations[] = LR"(
Class Point
Public
	Integer x
	Integer y
EndClass
Class Rect
Public
	Integer left
	Integer top
	Integer right
	Integer bottom
EndClass
Class SpriteParam
Public
	Integer nFlags
	Point ptDstPos
	Point ptRevCenter
	Real rHorzUnit
	Real rVertUnit
	Real rRevAngle
	Real rCrossingAngle
	Integer nTransparency
	Real rZOrder
	Integer rgbColorParam1
	Integer rgbDimColor
	Integer rgbLightColor
	Real rZScale
EndClass
Function Integer Show( String label, Integer value )
	Trace( label + value.Format( ) )
	Return 0
EndFunc
)";

// Runs the program after the record declarations, with the script objects installed and the
// sprite settings the game start stores (sprites start hidden; children by insertion).
inline compilertest::ProgramRun RunSpriteProgram(const std::wstring &source,
                                                 const compilertest::ProgramOptions &options = {}) {
  BVSScriptObjects::InstallScriptObjects();
  BVSSpriteObjects::ApplySpriteCompatibility(true, false);
  return compilertest::RunProgram(std::wstring(kSpriteDeclarations) + source, options);
}

}  // namespace spritetest
