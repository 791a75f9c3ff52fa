// AppKit over the window world: loading, graphics contexts, panels and the workspace.
#include "AppKit/AppKit.h"

#include <string>
#include <vector>

#include "MacWorld.h"

BOOL NSApplicationLoad(void) {
  MacWorldInternal::NoteApplicationLoad();
  [NSApplication sharedApplication];
  return YES;
}

namespace {

std::string Text(NSString* s) {
  const char* text = [s UTF8String];
  return text ? text : "";
}

std::vector<std::string> Texts(NSArray* strings) {
  std::vector<std::string> texts;
  for (NSUInteger i = 0; i < [strings count]; ++i) texts.push_back(Text([strings objectAtIndex:i]));
  return texts;
}

}  // namespace

namespace {
NSGraphicsContext* gCurrentContext = nil;
}  // namespace

@implementation NSGraphicsContext

+ (NSGraphicsContext*)currentContext {
  return gCurrentContext;
}

+ (void)setCurrentContext:(NSGraphicsContext*)context {
  [context retain];
  [gCurrentContext release];
  gCurrentContext = context;
}

+ (NSGraphicsContext*)graphicsContextWithGraphicsPort:(void*)port flipped:(BOOL)flipped {
  if (!port) return nil;
  NSGraphicsContext* context = [[[self alloc] init] autorelease];
  context->mPort = CGContextRetain(static_cast<CGContextRef>(port));
  context->mFlipped = flipped;
  return context;
}

- (void)dealloc {
  CGContextRelease(mPort);
  [super dealloc];
}

- (void*)graphicsPort {
  return mPort;
}

- (BOOL)isFlipped {
  return mFlipped;
}

@end

@implementation NSSavePanel

+ (id)savePanel {
  return [[[self alloc] init] autorelease];
}

- (void)dealloc {
  [mTypes release];
  [mFilename release];
  [super dealloc];
}

- (void)setAllowedFileTypes:(NSArray*)types {
  [types retain];
  [mTypes release];
  mTypes = types;
}

- (void)setAllowsOtherFileTypes:(BOOL)flag {
  mAllowsOtherFileTypes = flag;
}

- (NSInteger)runWithRecord:(const MacPanelShown&)shown {
  // The modal session runs the timers of the common modes.
  MacWorldInternal::RunModalSession();
  const MacPanelAnswer answer = MacWorldInternal::PanelAnswer(shown);
  [mFilename release];
  mFilename = nil;
  if (answer.fButton != NSOKButton) return NSCancelButton;
  mFilename = [[NSString stringWithUTF8String:answer.fPath.c_str()] retain];
  return NSOKButton;
}

- (NSInteger)runModalForDirectory:(NSString*)path file:(NSString*)name {
  const MacPanelShown shown = {false, Text(path), Text(name), Texts(mTypes), mAllowsOtherFileTypes != NO,
                               false, false,      false};
  return [self runWithRecord:shown];
}

- (NSString*)filename {
  return mFilename;
}

@end

@implementation NSOpenPanel

+ (id)openPanel {
  return [[[self alloc] init] autorelease];
}

- (id)init {
  self = [super init];
  mCanChooseFiles = YES;
  return self;
}

- (void)setCanChooseFiles:(BOOL)flag {
  mCanChooseFiles = flag;
}

- (void)setCanChooseDirectories:(BOOL)flag {
  mCanChooseDirectories = flag;
}

- (void)setResolvesAliases:(BOOL)flag {
  mResolvesAliases = flag;
}

- (NSInteger)runModalForDirectory:(NSString*)path file:(NSString*)name types:(NSArray*)fileTypes {
  const MacPanelShown shown = {true,
                               Text(path),
                               Text(name),
                               Texts(fileTypes),
                               mAllowsOtherFileTypes != NO,
                               mCanChooseFiles != NO,
                               mCanChooseDirectories != NO,
                               mResolvesAliases != NO};
  return [self runWithRecord:shown];
}

@end

@implementation NSWorkspace

+ (NSWorkspace*)sharedWorkspace {
  static NSWorkspace* workspace = [[NSWorkspace alloc] init];  // lives to the end of the process
  return workspace;
}

- (BOOL)openURL:(NSURL*)url {
  if (!url) return NO;
  return MacWorldInternal::WorkspaceOpen(Text([url absoluteString])) ? YES : NO;
}

@end
