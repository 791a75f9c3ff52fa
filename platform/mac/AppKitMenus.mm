// Menus and their items; a context menu chooses from the world's script.
#include <string>
#include <vector>

#include "AppKit/AppKit.h"
#include "CocoaInternal.h"

namespace {

std::string Text(NSString* s) {
  const char* text = [s UTF8String];
  return text ? text : "";
}

std::vector<MacMenuItemOffered> Offered(NSMenu* menu) {
  std::vector<MacMenuItemOffered> items;
  for (NSInteger i = 0; i < [menu numberOfItems]; ++i) {
    NSMenuItem* item = [menu itemAtIndex:i];
    MacMenuItemOffered offered = {Text([item title]),
                                  [item isSeparatorItem] != NO,
                                  [item isEnabled] != NO,
                                  static_cast<int>([item state]),
                                  static_cast<int>([item indentationLevel]),
                                  [item action] != nullptr,
                                  {}};
    if ([item hasSubmenu]) offered.fSubmenu = Offered([item submenu]);
    items.push_back(offered);
  }
  return items;
}

// The item the path names, or nil with the reason.
NSMenuItem* Find(NSMenu* menu, const std::vector<std::string>& path, std::string* error) {
  NSMenuItem* found = nil;
  for (size_t level = 0; level < path.size(); ++level) {
    found = nil;
    for (NSInteger i = 0; i < [menu numberOfItems] && !found; ++i) {
      NSMenuItem* item = [menu itemAtIndex:i];
      if (![item isSeparatorItem] && Text([item title]) == path[level]) found = item;
    }
    if (!found) {
      *error = "no item \"" + path[level] + "\"";
      return nil;
    }
    if (![found isEnabled]) {
      *error = "\"" + path[level] + "\" is disabled";
      return nil;
    }
    const bool last = level + 1 == path.size();
    if (last == [found hasSubmenu]) {
      *error = "\"" + path[level] + (last ? "\" opens a submenu" : "\" has no submenu");
      return nil;
    }
    menu = [found submenu];
  }
  return found;
}

}  // namespace

@implementation NSMenuItem

+ (NSMenuItem*)separatorItem {
  NSMenuItem* item = [[[self alloc] initWithTitle:@"" action:nullptr keyEquivalent:@""] autorelease];
  item->mSeparator = YES;
  item->mEnabled = NO;
  return item;
}

- (id)initWithTitle:(NSString*)title action:(SEL)action keyEquivalent:(NSString*)keyEquivalent {
  self = [super init];
  mTitle = [title retain];
  mAction = action;
  mKeyEquivalent = [keyEquivalent retain];
  mEnabled = YES;
  return self;
}

- (void)dealloc {
  [mTitle release];
  [mKeyEquivalent release];
  [mSubmenu release];
  [super dealloc];
}

- (NSString*)title {
  return mTitle;
}

- (SEL)action {
  return mAction;
}

- (id)target {
  return mTarget;
}

- (void)setTarget:(id)target {
  mTarget = target;
}

- (NSMenu*)menu {
  return mMenu;
}

- (void)setMenu:(NSMenu*)menu {
  mMenu = menu;
}

- (NSMenu*)submenu {
  return mSubmenu;
}

- (void)setSubmenu:(NSMenu*)submenu {
  [submenu retain];
  [mSubmenu release];
  mSubmenu = submenu;
}

- (BOOL)hasSubmenu {
  return mSubmenu != nil;
}

- (BOOL)isSeparatorItem {
  return mSeparator;
}

- (void)setIndentationLevel:(NSInteger)level {
  mIndentationLevel = level < 0 ? 0 : level > 15 ? 15 : level;
}

- (NSInteger)indentationLevel {
  return mIndentationLevel;
}

- (void)setState:(NSInteger)state {
  mState = state;
}

- (NSInteger)state {
  return mState;
}

- (void)setEnabled:(BOOL)flag {
  mEnabled = flag;
}

- (BOOL)isEnabled {
  return mEnabled;
}

@end

@interface NSMenuItem (Menu)
- (void)setMenu:(NSMenu*)menu;
- (void)setSubmenu:(NSMenu*)submenu;
@end

@implementation NSMenu

- (id)initWithTitle:(NSString*)title {
  self = [super init];
  mTitle = [title retain];
  mItems = [[NSMutableArray alloc] init];
  mAutoenablesItems = YES;
  return self;
}

- (void)dealloc {
  for (NSUInteger i = 0; i < [mItems count]; ++i) {
    NSMenuItem* item = [mItems objectAtIndex:i];
    [item setMenu:nil];
    if ([item hasSubmenu]) [item submenu]->mSupermenu = nil;
  }
  [mItems release];
  [mTitle release];
  [super dealloc];
}

- (NSString*)title {
  return mTitle;
}

- (void)setAutoenablesItems:(BOOL)flag {
  mAutoenablesItems = flag;
}

- (BOOL)autoenablesItems {
  return mAutoenablesItems;
}

- (NSMenuItem*)addItemWithTitle:(NSString*)title action:(SEL)action keyEquivalent:(NSString*)keyEquivalent {
  if (!title) return nil;
  NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:title action:action keyEquivalent:keyEquivalent];
  [self addItem:item];
  [item release];
  return item;
}

- (void)addItem:(NSMenuItem*)item {
  // An item belongs to one menu at a time.
  if (!item || [item menu]) return;
  [mItems addObject:item];
  [item setMenu:self];
}

- (void)setSubmenu:(NSMenu*)submenu forItem:(NSMenuItem*)item {
  if (!item || [item menu] != self) return;
  if ([item hasSubmenu]) [item submenu]->mSupermenu = nil;
  [item setSubmenu:submenu];
  if (submenu) submenu->mSupermenu = self;
}

- (NSInteger)numberOfItems {
  return static_cast<NSInteger>([mItems count]);
}

- (NSMenuItem*)itemAtIndex:(NSInteger)index {
  return index < 0 ? nil : [mItems objectAtIndex:static_cast<NSUInteger>(index)];
}

- (NSInteger)indexOfItem:(NSMenuItem*)item {
  for (NSUInteger i = 0; i < [mItems count]; ++i) {
    if ([mItems objectAtIndex:i] == item) return static_cast<NSInteger>(i);
  }
  return -1;
}

- (NSArray*)itemArray {
  return mItems;
}

- (NSMenu*)supermenu {
  return mSupermenu;
}

+ (void)popUpContextMenu:(NSMenu*)menu withEvent:(NSEvent*)event forView:(NSView*)view {
  if (!menu) return;
  MacContextMenuShown shown = {Offered(menu),         [menu autoenablesItems] != NO,
                               [event type],          [event locationInWindow],
                               [event modifierFlags], [event timestamp],
                               [event windowNumber],  [event context] != nil,
                               [event subtype],       [event data1],
                               [event data2],         view};
  // Menu tracking runs the timers of the common modes; the view may be gone afterwards.
  MacWorldInternal::RunModalSession();
  const std::vector<std::string> path = MacWorldInternal::ContextMenuAnswer(shown);
  if (path.empty()) return;
  std::string error;
  NSMenuItem* item = Find(menu, path, &error);
  if (!item) {
    MacWorldInternal::NoteContextMenuScriptError(error);
    return;
  }
  SEL action = [item action];
  if (!action) return;
  // Without a target the action goes up the responder chain from the view.
  id target = [item target];
  for (NSResponder* r = view; !target && r; r = [r nextResponder]) {
    if ([r respondsToSelector:action]) target = r;
  }
  if (target) {
    [target performSelector:action withObject:item];
  } else {
    [NSApp sendAction:action to:nil from:item];
  }
}

@end
