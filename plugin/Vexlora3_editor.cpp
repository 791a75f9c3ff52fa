// The meter's editor side as far as the plug-in's lifecycle, parameter changes and commands
// reach it. The editor engine has no scene, controls or mouse state yet: none of this shows
// anything, and what reads the editor reports that there is nothing to read.
#include "IGraphics.h"
#include "Vexlora3.h"

// The platform engine is not built yet, so no engine is attached and GetGraphics() stays null.
void Vexlora3::CreateEditorEngine() {}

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

// The engine keeps no mouse state yet, so there is no click to confirm.
bool Vexlora3::EditorMouseDown() const { return false; }

bool Vexlora3::EditorCtrlClickWithoutShift() const { return false; }

bool Vexlora3::EditorGripMovement(double*, double*) const { return false; }

// Without controls bound to the parameter the base sets it and tells the host directly, as the
// controls would.
void Vexlora3::SetParameterThroughEditor(int idx, double value) { IPlugBase::SetParameterFromGUI1(idx, value, false); }
