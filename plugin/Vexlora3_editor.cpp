// The meter's editor side as far as the plug-in's lifecycle, parameter changes and commands
// reach it. The editor engine is the platform's, but the meter's scene and controls are not
// built yet: none of this shows anything, and what reads the editor reports that there is
// nothing to read.
#include "IGraphics.h"
#include "IGraphicsMac.h"
#include "Vexlora3.h"

void Vexlora3::CreateEditorEngine() {
  IGraphicsMac* graphics = new IGraphicsMac(this, static_cast<int>(mGUIWidth * mGUIScaleX),
                                            static_cast<int>(mGUIHeight * mGUIScaleY), GUI_FPS);
  graphics->mBundleID.Set(PLUG_BUNDLE_ID);
  AttachGraphics(graphics);
  graphics->mHandleMouseOver = true;
}

// The vector scene is built with the editor.
void Vexlora3::InitSVGData() {}

void Vexlora3::ScaleSVGScene() {}

void Vexlora3::InitControls(IGraphics*, int) {}

void Vexlora3::UpdateGUI() {}

// The engine goes before the scene and the preset manager that its controls refer to.
void Vexlora3::DestroyEditor() {
  IGraphics* graphics = mGraphics;
  mGraphics = nullptr;
  mResizeControl = nullptr;
  delete graphics;
}

// The engine's mouse state: the button held since a press on a click control, and the
// modifiers of the last mouse event.
bool Vexlora3::EditorMouseDown() const { return mGraphics && mGraphics->mMouseDown; }

bool Vexlora3::EditorCtrlClickWithoutShift() const {
  return mGraphics && mGraphics->mLastMouseMod.C && !mGraphics->mLastMouseMod.S;
}

// The grip comes with the editor's controls.
bool Vexlora3::EditorGripMovement(double*, double*) const { return false; }

// Without controls bound to the parameter the base sets it and tells the host directly, as the
// controls would.
void Vexlora3::SetParameterThroughEditor(int idx, double value) { IPlugBase::SetParameterFromGUI1(idx, value, false); }
