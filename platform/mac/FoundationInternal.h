#pragma once
// What the Foundation and AppKit stand-ins share behind their headers: walking UTF-8 texts in
// the UTF-16 code units that NSString counts. Texts are valid UTF-8 here (strings check what
// they are made from). Plain C++: CoreFoundation's strings check their texts too.
#include <cstddef>
#include <cstdint>

namespace MacText {

// Whether the text is UTF-8: shortest forms only, no surrogates, nothing beyond U+10FFFF.
inline bool ValidUTF8(const unsigned char* s) {
  while (*s) {
    int extra = 0;
    unsigned long code = *s;
    if (*s < 0x80) {
      extra = 0;
    } else if ((*s & 0xE0) == 0xC0) {
      extra = 1;
      code = *s & 0x1F;
    } else if ((*s & 0xF0) == 0xE0) {
      extra = 2;
      code = *s & 0x0F;
    } else if ((*s & 0xF8) == 0xF0) {
      extra = 3;
      code = *s & 0x07;
    } else {
      return false;
    }
    ++s;
    for (int i = 0; i < extra; ++i, ++s) {
      if ((*s & 0xC0) != 0x80) return false;
      code = (code << 6) | (*s & 0x3F);
    }
    static const unsigned long kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  }
  return true;
}

// The code point that starts at *p; *p moves past it. 0 at the end.
inline uint32_t NextCodePoint(const char** p) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(*p);
  if (!*s) return 0;
  int extra = 0;
  uint32_t code = *s;
  if (*s >= 0xF0) {
    extra = 3;
    code = *s & 0x07;
  } else if (*s >= 0xE0) {
    extra = 2;
    code = *s & 0x0F;
  } else if (*s >= 0xC0) {
    extra = 1;
    code = *s & 0x1F;
  }
  ++s;
  for (int i = 0; i < extra && (*s & 0xC0) == 0x80; ++i, ++s) code = (code << 6) | (*s & 0x3F);
  *p = reinterpret_cast<const char*>(s);
  return code;
}

// How many UTF-16 code units the code point takes.
inline size_t Units(uint32_t code) { return code >= 0x10000 ? 2 : 1; }

inline size_t UTF16Length(const char* text) {
  size_t units = 0;
  if (!text) return 0;
  while (uint32_t code = NextCodePoint(&text)) units += Units(code);
  return units;
}

// The UTF-16 code unit at index; 0 past the end.
inline uint16_t UnitAt(const char* text, size_t index) {
  size_t at = 0;
  if (!text) return 0;
  while (uint32_t code = NextCodePoint(&text)) {
    if (code >= 0x10000) {
      const uint32_t v = code - 0x10000;
      if (at == index) return static_cast<uint16_t>(0xD800 + (v >> 10));
      if (at + 1 == index) return static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
      at += 2;
    } else {
      if (at == index) return static_cast<uint16_t>(code);
      ++at;
    }
  }
  return 0;
}

// The byte offset of the code point at or after a UTF-16 index; the text's length past the
// end.
inline size_t ByteOffset(const char* text, size_t index) {
  const char* start = text;
  size_t at = 0;
  if (!text) return 0;
  for (const char* p = text; at < index;) {
    const uint32_t code = NextCodePoint(&p);
    if (!code) break;
    at += Units(code);
    text = p;
  }
  return static_cast<size_t>(text - start);
}

}  // namespace MacText
