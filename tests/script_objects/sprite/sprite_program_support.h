// Whole Lindrel programs that use the script Sprite: the Sprite class declared for the
// compiler, the records its methods read, and a run that installs the script objects first.
#pragma once

#include <string>

#include "script/runtime/script_objects/install_script_objects.h"
#include "script/runtime/sprite/legacy_sprite_settings.h"
#include "tests/script_compiler/support/whole_program.h"

namespace spritetest {

// The Sprite's methods as a program declares them; calls reach the runtime by name.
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
Class Native Sprite
Public
	Prototype native Reference GetInfo( )
	Prototype native Integer Release( )
	Prototype native Integer AttachImage( ... )
	Prototype native Integer CreateSprite( ... )
	Prototype native Integer EnableDynamicMode( Integer flag )
	Prototype native Integer CreateZBuffer( ... )
	Prototype native Reference GetParent( )
	Prototype native Integer IsVisible( )
	Prototype native Integer SetVisible( Integer flag )
	Prototype native Rect GetRectangle( ... )
	Prototype native Integer MovePosition( Integer x, Integer y )
	Prototype native Point GetPosition( )
	Prototype native Integer GetTransparency( ... )
	Prototype native Integer SetTransparency( ... )
	Prototype native Reference GetParameter( Reference param )
	Prototype native Integer SetParameter( Reference param )
	Prototype native Integer GetPriority( ... )
	Prototype native Integer ChangePriority( ... )
	Prototype native Integer AddSprite( Integer priority, Reference child )
	Prototype native Integer DetachSprite( Reference child )
	Prototype native Integer DetachAllSprite( )
	Prototype native Integer DrawImage( ... )
	Prototype native Integer FillRect( ... )
	Prototype native Integer DrawText( ... )
	Prototype native String GetSpriteID( )
	Prototype native Integer SetSpriteID( String id )
	Prototype native Integer IsHitSprite( ... )
	Prototype native Reference GetScreenPosition( )
	Prototype native Integer SendCommand( ... )
	Prototype native Integer SetHitTestProcedure( Reference procedure )
	Prototype native Integer SetTimerProcedure( Reference procedure )
	Prototype native Integer SetMouseInterface( Reference procedure )
	Prototype native Integer SetKeyInterface( Reference procedure )
	Prototype native Integer ModifyAnimationFlags( ... )
	Prototype native Integer SetBlendDegree( Integer degree )
	Prototype native Integer GetPixel( Integer x, Integer y )
	Prototype native Integer GetBlendDegree( )
EndClass
Function Integer Show( String label, Integer value )
	Trace( label + value.Format( ) )
	Return 0
EndFunc
)";

// Runs the program after the Sprite declarations, with the script objects installed and the
// sprite settings the game start stores (sprites start hidden; children by insertion).
inline compilertest::ProgramRun RunSpriteProgram(const std::wstring &source) {
  BVSScriptObjects::InstallScriptObjects();
  BVSSpriteObjects::ApplySpriteCompatibility(true, false);
  return compilertest::RunProgram(std::wstring(kSpriteDeclarations) + source);
}

}  // namespace spritetest
