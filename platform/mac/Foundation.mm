// Foundation on the GNU runtime. Objects are allocated here (never by the runtime) with their
// reference count in a header just before the object, so the root keeps only isa.
#include "Foundation/Foundation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "FoundationInternal.h"
#include "MacWorld.h"

NSPoint NSMakePoint(CGFloat x, CGFloat y) { return CGPointMake(x, y); }
NSSize NSMakeSize(CGFloat width, CGFloat height) { return CGSizeMake(width, height); }
NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return CGRectMake(x, y, width, height); }
NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return {location, length}; }

namespace {

struct alignas(16) ObjectHeader {
  std::atomic<unsigned long> fRefs;
};

ObjectHeader* HeaderOf(id object) { return reinterpret_cast<ObjectHeader*>(object) - 1; }

// The innermost pool of this thread.
thread_local NSAutoreleasePool* tCurrentPool = nil;

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Text(NSString* s) {
  const char* text = [s UTF8String];
  return text ? text : "";
}

}  // namespace

@implementation NSObject

+ (void)initialize {
}

+ (id)alloc {
  const size_t size = class_getInstanceSize(self);
  void* memory = calloc(1, sizeof(ObjectHeader) + size);
  if (!memory) return nil;
  ObjectHeader* header = new (memory) ObjectHeader();
  header->fRefs.store(1, std::memory_order_relaxed);
  id object = reinterpret_cast<id>(header + 1);
  object_setClass(object, self);
  return object;
}

+ (id)new {
  return [[self alloc] init];
}

+ (Class)class {
  return self;
}

+ (Class)superclass {
  return class_getSuperclass(self);
}

- (id)init {
  return self;
}

- (void)dealloc {
  ObjectHeader* header = HeaderOf(self);
  header->~ObjectHeader();
  free(header);
}

- (id)retain {
  HeaderOf(self)->fRefs.fetch_add(1, std::memory_order_relaxed);
  return self;
}

- (oneway void)release {
  if (HeaderOf(self)->fRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) [self dealloc];
}

- (id)autorelease {
  [NSAutoreleasePool addObject:self];
  return self;
}

- (NSUInteger)retainCount {
  return HeaderOf(self)->fRefs.load(std::memory_order_relaxed);
}

- (Class)class {
  return object_getClass(self);
}

- (id)self {
  return self;
}

- (BOOL)isKindOfClass:(Class)aClass {
  for (Class c = object_getClass(self); c; c = class_getSuperclass(c)) {
    if (c == aClass) return YES;
  }
  return NO;
}

- (BOOL)respondsToSelector:(SEL)aSelector {
  return class_respondsToSelector(object_getClass(self), aSelector) ? YES : NO;
}

- (BOOL)isEqual:(id)object {
  return self == object;
}

- (NSUInteger)hash {
  return reinterpret_cast<NSUInteger>(self);
}

- (id)performSelector:(SEL)aSelector {
  IMP imp = class_getMethodImplementation(object_getClass(self), aSelector);
  return reinterpret_cast<id (*)(id, SEL)>(imp)(self, aSelector);
}

- (id)performSelector:(SEL)aSelector withObject:(id)anArgument {
  IMP imp = class_getMethodImplementation(object_getClass(self), aSelector);
  return reinterpret_cast<id (*)(id, SEL, id)>(imp)(self, aSelector, anArgument);
}

- (void)performSelector:(SEL)aSelector withObject:(id)anArgument afterDelay:(NSTimeInterval)delay {
  id target = [self retain];
  id argument = [anArgument retain];
  MacWorldInternal::QueuePerform(
      delay,
      [=] {
        [target performSelector:aSelector withObject:argument];
        [argument release];
        [target release];
      },
      [=] {
        [argument release];
        [target release];
      });
}

@end

@implementation NSAutoreleasePool

+ (void)addObject:(id)object {
  if (tCurrentPool) {
    [tCurrentPool addObject:object];
  } else {
    // As on the system: with no pool in place the object just leaks.
    MacWorldInternal::NoteAutoreleasedWithoutPool();
  }
}

- (id)init {
  self = [super init];
  mObjects = new std::vector<id>();
  mOuter = tCurrentPool;
  tCurrentPool = self;
  return self;
}

- (void)addObject:(id)object {
  static_cast<std::vector<id>*>(mObjects)->push_back(object);
}

- (void)drain {
  [self release];
}

- (id)retain {
  return self;  // pools are not retained
}

- (id)autorelease {
  return self;
}

- (void)dealloc {
  // Pools nest: draining one drains those made inside it first.
  while (tCurrentPool && tCurrentPool != self) [tCurrentPool release];
  tCurrentPool = static_cast<NSAutoreleasePool*>(mOuter);
  std::vector<id>* objects = static_cast<std::vector<id>*>(mObjects);
  // What a release autoreleases goes to the outer pool.
  for (id object : *objects) [object release];
  delete objects;
  [super dealloc];
}

@end

// Strings made at run time: a copy of the UTF-8 text.
@interface NSHeapString : NSString {
  char* mText;
}
- (id)initWithBytes:(const char*)text length:(NSUInteger)length;
@end

@implementation NSHeapString

- (id)initWithBytes:(const char*)text length:(NSUInteger)length {
  self = [super init];
  mText = static_cast<char*>(malloc(length + 1));
  if (length) memcpy(mText, text, length);
  mText[length] = '\0';
  return self;
}

- (void)dealloc {
  free(mText);
  [super dealloc];
}

- (const char*)UTF8String {
  return mText;
}

@end

namespace {

NSString* MakeString(const std::string& text) {
  return [[[NSHeapString alloc] initWithBytes:text.data() length:text.size()] autorelease];
}

std::string HomeFolder() {
  const char* home = getenv("HOME");
  return home && home[0] == '/' ? home : "";
}

// On the platform the user's application-support folder always exists; here a fresh account
// may lack it, so it is made as the data-home convention says: each missing folder with 0700.
// A failure shows later, when nothing can be made inside it.
void MakeFolders(const std::string& path) {
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) mkdir(folder.c_str(), 0700);
    if (end == std::string::npos) break;
  }
}

// The path without trailing slashes ("/" stays).
std::string Trimmed(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

@implementation NSString

+ (id)string {
  return MakeString("");
}

+ (id)stringWithUTF8String:(const char*)text {
  return [self stringWithCString:text encoding:NSUTF8StringEncoding];
}

+ (id)stringWithCString:(const char*)text encoding:(NSStringEncoding)encoding {
  if (!text) return nil;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  if (encoding == NSUTF8StringEncoding) {
    if (!MacText::ValidUTF8(bytes)) return nil;
  } else if (encoding == NSASCIIStringEncoding) {
    for (const unsigned char* p = bytes; *p; ++p) {
      if (*p >= 0x80) return nil;
    }
  } else {
    return nil;
  }
  return MakeString(text);
}

- (const char*)UTF8String {
  return "";
}

- (NSUInteger)length {
  return MacText::UTF16Length([self UTF8String]);
}

- (BOOL)isEqualToString:(NSString*)other {
  return other && strcmp([self UTF8String], [other UTF8String]) == 0;
}

- (BOOL)isEqual:(id)object {
  return [object isKindOfClass:[NSString class]] && [self isEqualToString:object];
}

- (NSString*)lastPathComponent {
  const std::string p = Trimmed(Text(self));
  if (p == "/") return MakeString(p);
  const size_t slash = p.rfind('/');
  return MakeString(slash == std::string::npos ? p : p.substr(slash + 1));
}

- (NSString*)stringByDeletingLastPathComponent {
  const std::string p = Trimmed(Text(self));
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return MakeString("");
  if (slash == 0) return MakeString("/");
  return MakeString(p.substr(0, slash));
}

- (NSString*)pathExtension {
  const std::string last = Text([self lastPathComponent]);
  const size_t dot = last.rfind('.');
  return MakeString(dot == std::string::npos || dot == 0 ? "" : last.substr(dot + 1));
}

- (NSString*)stringByDeletingPathExtension {
  const std::string p = Trimmed(Text(self));
  const size_t slash = p.rfind('/');
  const size_t dot = p.rfind('.');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (dot == std::string::npos || dot <= start) return MakeString(p);
  return MakeString(p.substr(0, dot));
}

- (NSString*)stringByAppendingPathComponent:(NSString*)component {
  std::string p = Trimmed(Text(self));
  std::string c = Text(component);
  while (!c.empty() && c.front() == '/') c.erase(0, 1);
  if (p.empty()) return MakeString(c);
  if (c.empty()) return MakeString(p);
  if (p.back() != '/') p += '/';
  return MakeString(p + c);
}

- (NSString*)stringByExpandingTildeInPath {
  const std::string p = Text(self);
  const std::string home = HomeFolder();
  if (home.empty() || p.empty() || p[0] != '~' || (p.size() > 1 && p[1] != '/')) return MakeString(p);
  return MakeString(home + p.substr(1));
}

- (id)componentsSeparatedByString:(NSString*)separator {
  NSMutableArray* parts = [NSMutableArray array];
  const std::string text = Text(self);
  const std::string sep = Text(separator);
  if (sep.empty()) {
    [parts addObject:MakeString(text)];
    return parts;
  }
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    [parts addObject:MakeString(text.substr(start, at == std::string::npos ? std::string::npos : at - start))];
    if (at == std::string::npos) break;
    start = at + sep.size();
  }
  return parts;
}

@end

@implementation NSConstantString

- (const char*)UTF8String {
  return c_string;
}

- (id)retain {
  return self;
}

- (oneway void)release {
}

- (id)autorelease {
  return self;
}

- (NSUInteger)retainCount {
  return static_cast<NSUInteger>(-1);
}

@end

@interface NSArray (Storage)
- (void)appendObject:(id)object;
@end

@implementation NSArray

+ (id)array {
  return [[[self alloc] init] autorelease];
}

+ (id)arrayWithObject:(id)object {
  NSArray* array = [[[self alloc] init] autorelease];
  [array appendObject:object];
  return array;
}

- (id)initWithArray:(NSArray*)array {
  self = [self init];
  for (NSUInteger i = 0; i < [array count]; ++i) [self appendObject:[array objectAtIndex:i]];
  return self;
}

- (void)appendObject:(id)object {
  if (!object) return;
  if (mCount == mCapacity) {
    const NSUInteger capacity = mCapacity ? 2 * mCapacity : 4;
    id* items = static_cast<id*>(realloc(mItems, capacity * sizeof(id)));
    if (!items) return;
    mItems = items;
    mCapacity = capacity;
  }
  mItems[mCount++] = [object retain];
}

- (void)dealloc {
  for (NSUInteger i = 0; i < mCount; ++i) [mItems[i] release];
  free(mItems);
  [super dealloc];
}

- (NSUInteger)count {
  return mCount;
}

- (id)objectAtIndex:(NSUInteger)index {
  return index < mCount ? mItems[index] : nil;
}

- (id)lastObject {
  return mCount ? mItems[mCount - 1] : nil;
}

- (BOOL)containsObject:(id)object {
  for (NSUInteger i = 0; i < mCount; ++i) {
    if ([mItems[i] isEqual:object]) return YES;
  }
  return NO;
}

@end

@implementation NSMutableArray

- (void)addObject:(id)object {
  [self appendObject:object];
}

- (void)insertObject:(id)object atIndex:(NSUInteger)index {
  const NSUInteger before = mCount;
  [self appendObject:object];
  if (mCount == before || index >= before) return;
  id last = mItems[mCount - 1];
  memmove(mItems + index + 1, mItems + index, (mCount - 1 - index) * sizeof(id));
  mItems[index] = last;
}

- (void)removeObjectAtIndex:(NSUInteger)index {
  if (index >= mCount) return;
  id object = mItems[index];
  memmove(mItems + index, mItems + index + 1, (mCount - index - 1) * sizeof(id));
  --mCount;
  [object release];
}

- (void)removeObject:(id)object {
  for (NSUInteger i = mCount; i > 0; --i) {
    if ([mItems[i - 1] isEqual:object]) [self removeObjectAtIndex:i - 1];
  }
}

- (void)removeAllObjects {
  while (mCount) [self removeObjectAtIndex:mCount - 1];
}

@end

@implementation NSBundle

+ (id)bundleWithIdentifier:(NSString*)identifier {
  const MacWorldInternal::BundleRecord* record = MacWorldInternal::FindBundle(Text(identifier));
  if (!record || !IsDirectory(record->fFolder)) return nil;
  NSBundle* bundle = [[[self alloc] init] autorelease];
  bundle->mIdentifier = [MakeString(record->fIdentifier) retain];
  bundle->mPath = [MakeString(Trimmed(record->fFolder)) retain];
  bundle->mExecutable = [MakeString(record->fExecutable) retain];
  return bundle;
}

- (void)dealloc {
  [mIdentifier release];
  [mPath release];
  [mExecutable release];
  [super dealloc];
}

- (NSString*)bundleIdentifier {
  return mIdentifier;
}

- (NSString*)bundlePath {
  return mPath;
}

- (NSString*)executablePath {
  if (![mExecutable length]) return nil;
  const std::string path = Text(mPath) + "/Contents/MacOS/" + Text(mExecutable);
  return IsFile(path) ? MakeString(path) : nil;
}

- (NSString*)pathForResource:(NSString*)name ofType:(NSString*)type {
  if (![name length]) return nil;
  std::string file = Text(name);
  if ([type length]) file += "." + Text(type);
  const std::string path = Text(mPath) + "/Contents/Resources/" + file;
  return IsFile(path) ? MakeString(path) : nil;
}

@end

namespace {

bool URLCharacter(const unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c && strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
}

bool WellFormedURL(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p == '%') {
      if (!isxdigit(static_cast<unsigned char>(p[1])) || !isxdigit(static_cast<unsigned char>(p[2]))) return false;
      p += 2;
    } else if (!URLCharacter(static_cast<unsigned char>(*p))) {
      return false;
    }
  }
  return true;
}

std::string FileURLText(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = "file://";
  for (unsigned char c : path) {
    if (c == '/' || (URLCharacter(c) && !strchr("?#[]%", c))) {
      text += static_cast<char>(c);
    } else {
      text += '%';
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
  }
  return text;
}

}  // namespace

@implementation NSURL

+ (id)URLWithString:(NSString*)text {
  if (!text || !WellFormedURL([text UTF8String])) return nil;
  NSURL* url = [[[self alloc] init] autorelease];
  url->mText = [MakeString(Text(text)) retain];
  return url;
}

+ (id)fileURLWithPath:(NSString*)path {
  if (!path) return nil;
  std::string p = Text(path);
  if (p.empty() || p[0] != '/') {
    char folder[4096];
    if (!getcwd(folder, sizeof(folder))) return nil;
    p = p.empty() ? std::string(folder) : std::string(folder) + "/" + p;
  }
  NSURL* url = [[[self alloc] init] autorelease];
  url->mText = [MakeString(FileURLText(p)) retain];
  url->mFile = YES;
  return url;
}

- (void)dealloc {
  [mText release];
  [super dealloc];
}

- (NSString*)absoluteString {
  return mText;
}

- (BOOL)isFileURL {
  return mFile;
}

@end

NSArray* NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                             BOOL expandTilde) {
  NSMutableArray* folders = [NSMutableArray array];
  if (!(domainMask & NSUserDomainMask)) return folders;
  std::string folder;
  const char* dataHome = getenv("XDG_DATA_HOME");
  if (directory == NSApplicationSupportDirectory && dataHome && dataHome[0] == '/') {
    folder = dataHome;
    MakeFolders(folder);
  } else if (!HomeFolder().empty()) {
    if (directory == NSApplicationSupportDirectory) {
      folder = "~/.local/share";
      MakeFolders(HomeFolder() + "/.local/share");
    }
    if (directory == NSDesktopDirectory) folder = "~/Desktop";
  }
  if (folder.empty()) return folders;
  NSString* text = MakeString(folder);
  [folders addObject:expandTilde ? [text stringByExpandingTildeInPath] : text];
  return folders;
}
