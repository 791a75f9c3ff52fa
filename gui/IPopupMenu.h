#pragma once
// A popup menu's model: items with texts, flags and submenus, and the item the user chose.
// Whoever builds a menu tree owns every submenu in it.
#include "ptrlist.h"
#include "wdlstring.h"

class IPopupMenu;

class IPopupMenuItem {
 public:
  enum Flags { ITEM_DISABLED = 1, ITEM_TITLE = 2, ITEM_CHECKED = 4, ITEM_SEPARATOR = 8 };

  IPopupMenuItem(const char* text, int flags = 0, IPopupMenu* submenu = nullptr)
      : mText(text ? text : ""), mSubmenu(submenu), mFlags(flags) {}

  const char* GetText() const { return mText.Get(); }
  IPopupMenu* GetSubmenu() const { return mSubmenu; }
  int GetFlags() const { return mFlags; }
  bool GetEnabled() const { return !(mFlags & ITEM_DISABLED); }
  bool GetChecked() const { return (mFlags & ITEM_CHECKED) != 0; }
  bool GetIsTitle() const { return (mFlags & ITEM_TITLE) != 0; }
  bool GetIsSeparator() const { return (mFlags & ITEM_SEPARATOR) != 0; }
  void SetChecked(bool checked) { mFlags = checked ? (mFlags | ITEM_CHECKED) : (mFlags & ~ITEM_CHECKED); }

  WDL_String mText;
  IPopupMenu* mSubmenu;  // not owned
  int mFlags;
};

class IPopupMenu {
 public:
  IPopupMenu() = default;
  ~IPopupMenu();
  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  // Takes the item; index -1 appends, any other is clamped to 0 .. the item count.
  IPopupMenuItem* AddItem(IPopupMenuItem* item, int index = -1);
  IPopupMenuItem* AddItem(const char* text, int index = -1, int flags = 0);
  IPopupMenuItem* AddItem(const char* text, IPopupMenu* submenu);
  IPopupMenuItem* AddSeparator(int index = -1);

  // Checks the item at idx and unchecks all others; an idx outside the list unchecks all.
  void CheckItemAlone(int idx);

  IPopupMenuItem* GetItem(int idx) const { return mMenuItems.Get(idx); }
  int GetNItems() const { return mMenuItems.GetSize(); }
  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int idx) { mChosenItemIdx = idx; }
  int GetPrefix() const { return mPrefix; }
  void SetPrefix(int prefix) { mPrefix = prefix; }

  // 0 none; 1, 2, 3: the 1-based item number in front of each text as "%1d: ", "%02d: ", "%03d: ".
  int mPrefix = 0;
  int mChosenItemIdx = -1;
  WDL_PtrList<IPopupMenuItem> mMenuItems;
};
