// CoreFoundation's strings and the modal alert, which answers from the world's script.
#include "CoreFoundation/CoreFoundation.h"

#include <cstdlib>
#include <cstring>

#include "FoundationInternal.h"
#include "MacWorld.h"

// Makes reference-counted strings over C text and answers modal alerts from a script. A string
// starts with one reference and ends at the CFRelease that drops the last one, which frees the
// text if the string owns it and lowers the live count raised at creation. Text is kept byte for
// byte as given; the encoding only decides whether creation is refused. An alert gathers its texts
// first, then runs a modal session, and only then asks for the scripted button.
struct __CFAllocator {
  int fUnused;
};

namespace {
const __CFAllocator kDefaultAllocator = {0};
const __CFAllocator kNullAllocator = {0};
}  // namespace

const CFAllocatorRef kCFAllocatorDefault = &kDefaultAllocator;
const CFAllocatorRef kCFAllocatorNull = &kNullAllocator;

namespace {
// Mac Roman gives every byte a character; a UTF-8 text must be valid UTF-8, else the string is
// refused (null), as on the system.
bool Encodable(const char* text, CFStringEncoding encoding) {
  return encoding != kCFStringEncodingUTF8 || MacText::ValidUTF8(reinterpret_cast<const unsigned char*>(text));
}
}  // namespace

// Strings are the only CoreFoundation objects made here.
struct __CFString {
  int fRefs;
  const char* fText;
  bool fFreeText;
};

CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef, const char* cStr, CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator) {
  if (!cStr || !Encodable(cStr, encoding)) return nullptr;
  ++MacWorldInternal::Counts().fCFStringsLive;
  // Any deallocator but kCFAllocatorNull, a null one included, makes the string own the bytes and
  // later pass them to free(), so they must come from malloc. With kCFAllocatorNull the caller
  // must keep them alive as long as the string.
  return new __CFString{1, cStr, contentsDeallocator != kCFAllocatorNull};
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
  if (!cStr || !Encodable(cStr, encoding)) return nullptr;
  ++MacWorldInternal::Counts().fCFStringsLive;
  return new __CFString{1, strdup(cStr), true};
}

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding) { return string ? string->fText : nullptr; }

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding) {
  if (!string || !buffer || bufferSize <= 0) return false;
  const size_t length = strlen(string->fText);
  // The terminating zero needs a byte as well: "abc" fits a buffer of 4 but not one of 3.
  if (length >= static_cast<size_t>(bufferSize)) return false;
  memcpy(buffer, string->fText, length + 1);
  return true;
}

CFTypeRef CFRetain(CFTypeRef object) {
  if (object) ++const_cast<__CFString*>(static_cast<const __CFString*>(object))->fRefs;
  return object;
}

void CFRelease(CFTypeRef object) {
  if (!object) return;
  __CFString* string = const_cast<__CFString*>(static_cast<const __CFString*>(object));
  // A count still above zero means another holder remains, so text and object stay.
  if (--string->fRefs > 0) return;
  if (string->fFreeText) free(const_cast<char*>(string->fText));
  --MacWorldInternal::Counts().fCFStringsLive;
  delete string;
}

SInt32 CFUserNotificationDisplayAlert(CFTimeInterval timeout, CFOptionFlags flags, CFURLRef, CFURLRef, CFURLRef,
                                      CFStringRef alertHeader, CFStringRef alertMessage, CFStringRef defaultButtonTitle,
                                      CFStringRef alternateButtonTitle, CFStringRef otherButtonTitle,
                                      CFOptionFlags* responseFlags) {
  // Nothing shown, nothing answered: the response is left as it was.
  if (!MacWorldInternal::AlertCanShow()) return -1;
  auto text = [](CFStringRef s, const char* none) { return std::string(s ? s->fText : none); };
  MacAlertShown shown = {text(alertHeader, ""),
                         text(alertMessage, ""),
                         text(defaultButtonTitle, "OK"),
                         text(alternateButtonTitle, ""),
                         text(otherButtonTitle, ""),
                         flags,
                         timeout};
  // The texts were copied into shown above, so nothing from here on reads the caller's strings.
  MacWorldInternal::RunModalSession();
  const unsigned long answer = MacWorldInternal::AlertAnswer(shown);
  if (responseFlags) *responseFlags = answer;
  return 0;
}
