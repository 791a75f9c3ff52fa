/*
 * Fills a menu's item list: the overloads that take a text build an item and pass it to the one
 * AddItem that appends or inserts it.
 */
#include "IPopupMenu.h"

// Passing true deletes the items themselves; their submenus stay with whoever built them.
IPopupMenu::~IPopupMenu() { mMenuItems.Empty(true); }

IPopupMenuItem* IPopupMenu::AddItem(IPopupMenuItem* item, int index) {
  if (index == -1) return mMenuItems.Add(item);
  return mMenuItems.Insert(index, item);
}

IPopupMenuItem* IPopupMenu::AddItem(const char* text, int index, int flags) {
  return AddItem(new IPopupMenuItem(text, flags), index);
}

IPopupMenuItem* IPopupMenu::AddItem(const char* text, IPopupMenu* submenu) {
  return AddItem(new IPopupMenuItem(text, 0, submenu), -1);
}

IPopupMenuItem* IPopupMenu::AddSeparator(int index) {
  return AddItem(new IPopupMenuItem("", IPopupMenuItem::ITEM_SEPARATOR), index);
}

void IPopupMenu::CheckItemAlone(int idx) {
  for (int i = 0; i < mMenuItems.GetSize(); ++i) mMenuItems.Get(i)->SetChecked(i == idx);
}
