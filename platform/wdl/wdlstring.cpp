/*
 * Implements the text buffer's setters, which build the new text as a separate string before
 * changing the buffer, so an argument may point into the buffer itself.
 */
#include "wdlstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Null gives an empty string, and a maxlen of 0 or less means no limit.
std::string Bounded(const char* text, int maxlen) {
  if (!text) return std::string();
  size_t n = std::strlen(text);
  if (maxlen > 0 && n > static_cast<size_t>(maxlen)) n = static_cast<size_t>(maxlen);
  return std::string(text, n);
}

// Here a maxlen of 0 or less gives an empty string. Longer results are cut: 12345 with maxlen 3
// becomes 123.
std::string Format(int maxlen, const char* format, va_list args) {
  if (maxlen <= 0 || !format) return std::string();
  std::vector<char> buf(static_cast<size_t>(maxlen) + 1);
  vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data());
}

}  // namespace

void WDL_String::Set(const char* text, int maxlen) { mText = Bounded(text, maxlen); }

void WDL_String::Append(const char* text, int maxlen) { mText += Bounded(text, maxlen); }

void WDL_String::SetFormatted(int maxlen, const char* format, ...) {
  va_list args;
  va_start(args, format);
  mText = Format(maxlen, format, args);
  va_end(args);
}

void WDL_String::AppendFormatted(int maxlen, const char* format, ...) {
  va_list args;
  va_start(args, format);
  mText += Format(maxlen, format, args);
  va_end(args);
}

void WDL_String::SetLen(int length) {
  // Only shortens; a negative or larger length changes nothing.
  if (length >= 0 && static_cast<size_t>(length) < mText.size()) mText.resize(static_cast<size_t>(length));
}
