#pragma once
// An editor engine without a window system, for tests: the platform operations record what
// they were asked and answer from a script. The timer is the test's Tick(); a popup menu is
// answered by the item path queued for it, a text entry stays open until the test types into
// it, a file dialog takes the next queued path.
#include <deque>
#include <string>
#include <vector>

#include "IGraphics.h"

class IGraphicsHeadless : public IGraphics {
 public:
  struct PopupShown {
    IRECT rect;
    std::vector<std::string> texts;
    std::vector<int> flags;
    int prefix;
  };
  struct TextEntry {
    IControl* control;
    IText style;
    IRECT rect;
    std::string text;
    IParam* param;
  };
  struct FilePrompt {
    std::string file;
    std::string dir;
    std::string extensions;
    EFileAction action;
  };

  IGraphicsHeadless(IPlugBase* plug, int w, int h, int fps = 0) : IGraphics(plug, w, h, fps) {}

  bool DrawScreen(IRECT* rect) override;
  void ForceEndUserEdit() override { mEntryOpen = false; }
  int ShowMessageBox(const char*, const char*, int) override { return 1; }
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) override;
  void CreateTextEntry(IControl* control, IText* text, IRECT* rect, const char* str, IParam* param) override;
  void HostPath(WDL_String*) override {}
  void PluginPath(WDL_String*) override {}
  void DesktopPath(WDL_String*) override {}
  void AppSupportPath(WDL_String*, bool) override {}
  void PromptForFile(WDL_String* file, EFileAction action, WDL_String* dir, const char* extensions) override;
  bool PromptForColor(IColor*, const char*) override { return false; }
  bool OpenURL(const char*, const char*, const char*, const char*) override { return true; }
  void* OpenWindow(void* parent) override;
  void CloseWindow() override { mWindow = nullptr; }
  void* GetWindow() override { return mWindow; }
  bool GetTextFromClipboard(WDL_String*) override { return false; }
  void UpdateFPS(int) override {}
  void UpdateTooltips() override { ++mTooltipUpdates; }
  LICE_IBitmap* OSLoadBitmap(int, const char*) override { return nullptr; }

  // One editor timer tick as the platform runs it: redraw what IsDirty reports.
  bool Tick();
  // The user types text into the open text entry (cut to the control's entry length) and
  // confirms it; false when no entry is open.
  bool TypeIntoTextEntry(const char* text);
  bool TextEntryOpen() const { return mEntryOpen; }
  // Queues the answer to the next popup menu: item texts from the menu down its submenus; an
  // empty path dismisses the menu.
  void QueuePopupChoice(std::vector<std::string> path) { mPopupAnswers.push_back(std::move(path)); }
  // Queues the path the next file dialog returns; "" cancels.
  void QueueFileChoice(std::string path) { mFileAnswers.push_back(std::move(path)); }

  // The back buffer's pixel, 0 outside it.
  LICE_pixel Pixel(int x, int y) const;
  // Writes the back buffer to <build folder>/pictures/<name>.png; returns the path, "" when it
  // cannot be written.
  std::string WritePNG(const char* name) const;

  // Exposed for tests.
  using IGraphics::GetMouseControlIdx;
  int IdleTicks() const { return mIdleTicks; }
  IControl* KeyCatcher() const { return mKeyCatcher; }
  // The control that gets the keys no other control takes, which the product leaves unset; owned,
  // replaces the previous one.
  void SetKeyCatcher(IControl* control) {
    if (control == mKeyCatcher) return;
    delete mKeyCatcher;
    mKeyCatcher = control;
  }
  void ClickForAutomation(int paramIdx) { mLastClickedParam = paramIdx; }

  std::vector<IRECT> mScreenDraws;
  bool mDrawScreenResult = true;
  std::vector<PopupShown> mPopups;
  std::vector<std::string> mScriptErrors;  // answers that named no choosable item
  std::vector<TextEntry> mTextEntries;
  std::vector<FilePrompt> mFilePrompts;
  int mTooltipUpdates = 0;

 private:
  void* mWindow = nullptr;
  bool mEntryOpen = false;
  std::deque<std::vector<std::string>> mPopupAnswers;
  std::deque<std::string> mFileAnswers;
};
