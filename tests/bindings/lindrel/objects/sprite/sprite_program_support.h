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

// The callback interfaces a sprite's Set... methods take, as a game declares them; each
// handler consumes nothing.
inline const wchar_t kSpriteCallbackInterfaces[] = LR"(
Class SpriteMouseInterface
Public
	Function virtual Integer OnMouseMove( Reference s, Integer x, Integer y )
		Return 0
	EndFunc
	Function virtual Integer OnMouseLeave( Reference s )
		Return 0
	EndFunc
	Function virtual Integer OnMouseWheel( Reference s, Integer delta, Integer x, Integer y )
		Return 0
	EndFunc
	Function virtual Integer OnLButtonDown( Reference s, Integer x, Integer y )
		Return 0
	EndFunc
	Function virtual Integer OnLButtonUp( Reference s, Integer x, Integer y )
		Return 0
	EndFunc
	Function virtual Integer OnLButtonDblClk( Reference s, Integer x, Integer y )
		Return 0
	EndFunc
	Function virtual Integer OnRButtonDown( Reference s, Integer x, Integer y )
		Return 0
	EndFunc
	Function virtual Integer OnRButtonUp( Reference s, Integer x, Integer y )
		Return 0
	EndFunc
	Function virtual Integer OnRButtonDblClk( Reference s, Integer x, Integer y )
		Return 0
	EndFunc
EndClass
Class SpriteKeyInterface
Public
	Function virtual Integer OnKeyDown( Reference s, Integer key )
		Return 0
	EndFunc
	Function virtual void OnKeyUp( Reference s, Integer key )
	EndFunc
EndClass
Class SpriteHitTestProcedure
Public
	Function virtual Integer HitTest( Reference s, Integer x, Integer y )
		Return -1
	EndFunc
EndClass
Class SpriteTimerProcedure
Public
	Function virtual void OnTimer( Reference s, Integer ms )
	EndFunc
EndClass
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
