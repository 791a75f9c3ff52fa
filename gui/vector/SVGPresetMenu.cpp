#include "SVGPresetMenu.h"

#include <cstring>

#include "IGraphics.h"
#include "IPlugBase.h"
#include "IPopupMenu.h"
#include "SVGControls.h"

namespace {

// Positions in the main menu.
const int kLoadItem = 0;
const int kResetItem = 1;
const int kSaveItem = 3;
const int kSaveDefaultItem = 4;

// The longest program name taken from a file name, in bytes.
const int kMaxProgramName = 1023;

}  // namespace

IExtPresetMenu_SVG1::IExtPresetMenu_SVG1(IPlugBase* plug, IRECTResize rect, SVG_Element* nameElement,
                                         SVG_Element* prevElement, SVG_Element* nextElement, IRECTResize nameArea,
                                         IRECTResize prevArea, IRECTResize nextArea, int nFactoryPresets,
                                         int saveCommand, int saveDefaultCommand, const char* startDir,
                                         const char* fileExtension, int maxNameLength, IPreset* defaultPreset)
    : IControl(plug, rect),
      mElement(nameElement),
      mPrevElement(prevElement),
      mNextElement(nextElement),
      mNameArea(nameArea),
      mPrevArea(prevArea),
      mNextArea(nextArea),
      mNFactoryPresets(nFactoryPresets),
      mSaveCommand(saveCommand),
      mSaveDefaultCommand(saveDefaultCommand),
      mStartDir(startDir),
      mFileExtension(fileExtension),
      mMaxNameLength(maxNameLength),
      mDefaultPreset(defaultPreset) {}

void IExtPresetMenu_SVG1::OnMouseClick(int x, int y, IMouseMod*) {
  if (!mPlug) return;
  // The modal menu and dialogs swallow the release: the plug-in's click commands must not see
  // a button still held afterwards.
  if (IGraphics* graphics = mPlug->GetGraphics()) graphics->mMouseDown = false;

  if (GetRectResize(mNameArea).Contains(x, y)) {
    mRedraw = true;
    SetDirty(true);
    doPopupMenu();
    mRedraw = true;
    SetDirty(true);
  }
  if (GetRectResize(mPrevArea).Contains(x, y) && !mPrevPressed) Step(-1, &mPrevPressed);
  if (GetRectResize(mNextArea).Contains(x, y) && !mNextPressed) Step(1, &mNextPressed);
}

void IExtPresetMenu_SVG1::Step(int step, bool* pressed) {
  const int current = mPlug->GetCurrentPresetIdx();
  int target = current + step;
  if (target > mNFactoryPresets - 1) target = mNFactoryPresets - 1;
  if (target < 0) target = 0;
  if (target == current) return;
  *pressed = true;
  mRedraw = true;
  SetDirty(true);
  mPlug->RestorePresetFromGUI(target);
}

void IExtPresetMenu_SVG1::OnMouseUp(int, int, IMouseMod*) {
  mPrevPressed = false;
  mNextPressed = false;
  mRedraw = true;
  SetDirty(true);
}

void IExtPresetMenu_SVG1::doPopupMenu() {
  IGraphics* graphics = mPlug ? mPlug->GetGraphics() : nullptr;
  if (!graphics) return;
  const int nPresets = mPlug->GetNPresets();
  const int current = mPlug->GetCurrentPresetIdx();

  IPopupMenu menu, factory, user;
  menu.AddItem("Load Preset...");
  menu.AddItem("Reset to Default");
  menu.AddSeparator();
  menu.AddItem("Save Preset...");
  if (mSaveDefaultCommand != -1) menu.AddItem("Save as Default");
  menu.AddSeparator();
  for (int i = 0; i < nPresets; ++i) {
    IPopupMenu* sub = i < mNFactoryPresets ? &factory : &user;
    sub->AddItem(mPlug->GetPresetName(i), -1, i == current ? IPopupMenuItem::ITEM_CHECKED : 0);
  }
  menu.AddItem("Factory", &factory);
  if (nPresets > mNFactoryPresets) menu.AddItem("User", &user);

  IRECT rect = GetRectResize(mNameArea);
  IPopupMenu* chosen = graphics->CreateIPopupMenu(&menu, &rect);
  if (!chosen) return;
  const int position = chosen->mChosenItemIdx;
  if (chosen == &menu) {
    switch (position) {
      case kLoadItem:
        LoadPreset();
        break;
      case kResetItem:
        ResetToDefault();
        break;
      case kSaveItem:
        SavePreset();
        break;
      case kSaveDefaultItem:
        if (mSaveDefaultCommand >= 0) mPlug->OnParamChange(mSaveDefaultCommand);
        break;
      default:
        break;
    }
  } else if (chosen == &factory && position >= 0 && position < factory.GetNItems()) {
    RestoreChosen(position);
  } else if (chosen == &user && position >= 0 && position < user.GetNItems()) {
    RestoreChosen(mNFactoryPresets + position);
  }
}

// A user preset is restored through slot 0, which holds it, name and all, until the presets are
// made again (a save from slot 0 puts the saved one back). Either way only the flagged
// parameters change.
void IExtPresetMenu_SVG1::RestoreChosen(int idx) {
  if (idx < mNFactoryPresets) {
    mPlug->RestorePresetFromGUI(idx);
    return;
  }
  // No other thread's restore comes between the copy and its restore.
  WDL_MutexLock lock(mPlug->GetMutex());
  mPlug->CopyPreset(idx, 0, true);
  mPlug->RestorePresetFromGUI(0);
}

void IExtPresetMenu_SVG1::LoadPreset() {
  WDL_String dir(mStartDir);
  WDL_String file(mFilePath);
  mPlug->GetGraphics()->PromptForFile(&file, FILE_ACTION_OPEN, &dir, mFileExtension.Get());
  mFilePath = file;
  if (!mFilePath.GetLength()) return;
  // The file replaces every setting through slot 0; one the plug-in would refuse must not cost
  // the settings of this moment first. It is read before the plug-in changes, so that both
  // steps are one change, and no audio block waits on the disk meanwhile.
  WDL_TypedBuf<double> values;
  char name[FXP_PROGRAM_NAME_BYTES];
  if (!mPlug->ReadFXP(&mFilePath, &values, name)) return;
  IPlugBase::ParamChanges changes(mPlug);
  mPlug->RestorePreset(0, false);
  mPlug->ApplyFXP(values, name, false);
}

// The current slot becomes the default preset, name included, and every parameter follows.
// A default that does not hold a whole state changes neither the slot nor the settings.
void IExtPresetMenu_SVG1::ResetToDefault() {
  if (!mDefaultPreset) return;
  IPlugBase::ParamChanges changes(mPlug);
  const int current = mPlug->GetCurrentPresetIdx();
  if (mPlug->UnserializeState(&mDefaultPreset->mChunk, 0) < 0) return;
  mPlug->ModifyPreset(current, mDefaultPreset->mName);
  mPlug->RestorePreset(current, false);
}

void IExtPresetMenu_SVG1::SavePreset() {
  WDL_String dir(mStartDir);
  mFilePath.Set(mPlug->GetPresetName(mPlug->GetCurrentPresetIdx()));
  WDL_String file(mFilePath);
  mPlug->GetGraphics()->PromptForFile(&file, FILE_ACTION_SAVE, &dir, mFileExtension.Get());
  mFilePath = file;
  if (!mFilePath.GetLength()) return;

  // The program is named after the file: its name without folders and without the extension
  // from the last dot, unless that dot starts the name.
  const char* path = mFilePath.Get();
  const char* slash = std::strrchr(path, '/');
  const char* start = slash ? slash + 1 : path;
  const char* dot = std::strrchr(start, '.');
  WDL_String name;
  name.Set(start, dot && dot > start ? static_cast<int>(dot - start) : 0);
  SVGCutText(&name, kMaxProgramName);
  const bool saved = name.GetLength() && mPlug->SaveProgramAsFXPName(&mFilePath, name.Get());
  // The plug-in rescans its presets, also when there was no name to save under.
  if (mSaveCommand >= 0) mPlug->OnParamChange(mSaveCommand);
  // The rescan makes the factory presets afresh, slot 0 among them; saved from slot 0, the
  // settings are the preset just saved, held there under its name as after loading the file.
  if (saved && mPlug->GetCurrentPresetIdx() == 0) mPlug->ModifyPreset(0, name.Get());
}

bool IExtPresetMenu_SVG1::Draw(IGraphics* graphics) {
  if (mPrevElement) mPrevElement->Draw(graphics, GetRectResize(mPrevArea), mPrevPressed ? 1 : 0, &mBlend);
  if (mNextElement) mNextElement->Draw(graphics, GetRectResize(mNextArea), mNextPressed ? 1 : 0, &mBlend);

  mNameText.Set(mPlug ? mPlug->GetPresetName(mPlug->GetCurrentPresetIdx()) : "");
  SVGCutText(&mNameText, MAX_PRESET_NAME_LEN - 1);
  if (mMaxNameLength > 3 && mNameText.GetLength() > mMaxNameLength) {
    SVGCutText(&mNameText, mMaxNameLength - 4);
    mNameText.Append("...");
  }
  if (!mElement) return true;
  if (SVG_NAtom* atom = SVGTextAtom(mElement)) atom->mText.Set(mNameText.Get());
  mElement->Draw(graphics, GetRectResize(mNameArea), 0, &mBlend);
  return true;
}
