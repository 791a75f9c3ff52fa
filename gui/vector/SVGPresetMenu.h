#pragma once
// The editor's preset selector: the current preset's name between a previous and a next
// arrow. The name opens the preset menu (load, reset, save, save as default, the factory and
// user presets); the arrows step through the factory presets.
#include "IControl.h"
#include "SVGScene.h"
#include "wdlstring.h"

struct IPreset;

class IExtPresetMenu_SVG1 : public IControl {
 public:
  // The three areas are anchored like the control's own rectangle. startDir may be empty (the
  // dialogs' own default folder); saveDefaultCommand -1 leaves "Save as Default" out.
  IExtPresetMenu_SVG1(IPlugBase* plug, IRECTResize rect, SVG_Element* nameElement, SVG_Element* prevElement,
                      SVG_Element* nextElement, IRECTResize nameArea, IRECTResize prevArea, IRECTResize nextArea,
                      int nFactoryPresets, int saveCommand, int saveDefaultCommand, const char* startDir,
                      const char* fileExtension, int maxNameLength, IPreset* defaultPreset);

  void OnMouseDown(int x, int y, IMouseMod* mod) override { OnMouseClick(x, y, mod); }
  // Any release frees both arrows.
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  void OnMouseClick(int x, int y, IMouseMod* mod);
  void doPopupMenu();

  SVG_Element* mElement;      // the name field; not owned
  SVG_Element* mPrevElement;  // frame 0 normal, frame 1 pressed; not owned
  SVG_Element* mNextElement;
  IRECTResize mNameArea;
  IRECTResize mPrevArea;
  IRECTResize mNextArea;
  bool mPrevPressed = false;  // until the next release
  bool mNextPressed = false;
  int mNFactoryPresets;     // presets from this index on are user presets
  int mSaveCommand;         // sent after "Save Preset...", -1 for none
  int mSaveDefaultCommand;  // sent by "Save as Default", -1 for no such item
  WDL_String mStartDir;
  WDL_String mFilePath;  // the last file dialog's path
  WDL_String mFileExtension;
  WDL_String mNameText;     // the name last drawn
  int mMaxNameLength;       // longer names are shortened with "..."
  IPreset* mDefaultPreset;  // the source of "Reset to Default"; not owned

 private:
  // One arrow: to the neighbouring factory preset, once per press.
  void Step(int step, bool* pressed);
  void LoadPreset();
  void ResetToDefault();
  void SavePreset();
  void RestoreChosen(int idx);
};
