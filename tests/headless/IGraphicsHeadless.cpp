/*
 * Stands in for the platform's drawing, menus, text entries and file dialogs by recording each
 * request and answering from what the test scripted. Menu and file answers leave the front of
 * their queues when the request comes, so a test queues them before it triggers the request. Text
 * entries work the other way round: CreateTextEntry returns at once, and TypeIntoTextEntry later
 * hands the text to the control.
 */
#include "IGraphicsHeadless.h"

#include "TestPictures.h"

bool IGraphicsHeadless::DrawScreen(IRECT* rect) {
  mScreenDraws.push_back(rect ? *rect : IRECT());
  return mDrawScreenResult;
}

// As the platform does: the capture goes before the menu opens, and the menu is modal.
IPopupMenu* IGraphicsHeadless::CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) {
  ReleaseMouseCapture();
  if (!menu) return nullptr;
  PopupShown shown{rect ? *rect : IRECT(), {}, {}, menu->mPrefix};
  for (int i = 0; i < menu->GetNItems(); ++i) {
    shown.texts.push_back(menu->GetItem(i)->GetText());
    shown.flags.push_back(menu->GetItem(i)->GetFlags());
  }
  mPopups.push_back(shown);
  if (mPopupAnswers.empty()) return nullptr;
  std::vector<std::string> path = mPopupAnswers.front();
  mPopupAnswers.pop_front();

  IPopupMenu* current = menu;
  for (size_t step = 0; step < path.size(); ++step) {
    int found = -1;
    // Where texts repeat, the first match is taken. No match leaves found at -1, and the failed
    // step is recorded so that it does not pass as a plain dismissal.
    for (int i = 0; i < current->GetNItems() && found < 0; ++i) {
      if (path[step] == current->GetItem(i)->GetText()) found = i;
    }
    IPopupMenuItem* item = current->GetItem(found);
    if (!item) {
      mScriptErrors.push_back("no item \"" + path[step] + "\"");
      return nullptr;
    }
    if (step + 1 < path.size()) {
      if (!item->GetSubmenu()) {
        mScriptErrors.push_back("\"" + path[step] + "\" opens no submenu");
        return nullptr;
      }
      current = item->GetSubmenu();
      continue;
    }
    if (!item->GetEnabled() || item->GetIsTitle() || item->GetIsSeparator() || item->GetSubmenu()) {
      mScriptErrors.push_back("\"" + path[step] + "\" cannot be chosen");
      return nullptr;
    }
    // The index is set in the menu that holds the item, and that menu is returned: a path of two
    // steps gives back the submenu, not the top menu.
    current->mChosenItemIdx = found;
    return current;
  }
  return nullptr;
}

void IGraphicsHeadless::CreateTextEntry(IControl* control, IText* text, IRECT* rect, const char* str, IParam* param) {
  mTextEntries.push_back({control, text ? *text : IText(), rect ? *rect : IRECT(), str ? str : "", param});
  // Without a control the request is only recorded, since TypeIntoTextEntry calls the last entry's
  // control unchecked.
  mEntryOpen = control != nullptr;
}

bool IGraphicsHeadless::TypeIntoTextEntry(const char* text) {
  if (!mEntryOpen || mTextEntries.empty()) return false;
  // Closed before the control is called, so that an entry opened from inside that call stays open.
  mEntryOpen = false;
  const TextEntry& entry = mTextEntries.back();
  std::string typed(text ? text : "");
  const int limit = entry.control->GetTextEntryLength();
  // A negative length leaves the text whole; a length of 3 cuts "12.50" to "12.".
  if (limit >= 0 && typed.size() > static_cast<size_t>(limit)) typed.resize(static_cast<size_t>(limit));
  if (entry.param) {
    SetFromStringAfterPrompt(entry.control, entry.param, typed.c_str());
  } else {
    entry.control->TextFromTextEntry(typed.c_str());
  }
  return true;
}

void IGraphicsHeadless::PromptForFile(WDL_String* file, EFileAction action, WDL_String* dir, const char* extensions) {
  if (!file) return;
  mFilePrompts.push_back({file->Get(), dir ? dir->Get() : "", extensions ? extensions : "", action});
  std::string answer;
  if (!mFileAnswers.empty()) {
    answer = mFileAnswers.front();
    mFileAnswers.pop_front();
  }
  file->Set(answer.c_str());
  // The answer "/tmp/a.wav" sets dir to "/tmp/"; one without a slash leaves dir as it was.
  const size_t slash = answer.rfind('/');
  if (dir && slash != std::string::npos) dir->Set(answer.substr(0, slash + 1).c_str());
}

void* IGraphicsHeadless::OpenWindow(void* parent) {
  CloseWindow();
  mWindow = parent ? parent : this;
  return mWindow;
}

bool IGraphicsHeadless::Tick() {
  IRECT r;
  if (!IsDirty(&r)) return false;
  Draw(&r);
  return true;
}

LICE_pixel IGraphicsHeadless::Pixel(int x, int y) const {
  const LICE_pixel* p = LICE_PixelAt(mDrawBitmap, x, y);
  return p ? *p : 0;
}

std::string IGraphicsHeadless::WritePNG(const char* name) const {
  const std::string path = PicturePath(std::string(name ? name : "editor") + ".png");
  return LICE_WritePNG(path.c_str(), mDrawBitmap) ? path : std::string();
}
