/*
 * Checks and repairs UTF-8 text in one forward pass. UTF8CharBytes judges a single character, and
 * UTF8ForDisplay steps through the text by the size of its result, positive or negated. Valid text
 * comes back uncopied.
 */
#include "UTF8Text.h"

#include <cstring>

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

int UTF8CharBytes(const char* s, size_t n) {
  if (!n) return 0;
  const unsigned char lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return 1;
  // The range of the second byte narrows the lead's values to the shortest form, below the
  // surrogates and up to U+10FFFF; later bytes are any continuation byte.
  int length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  // The narrowed range holds for the second byte only. E2 82 followed by "A" returns -2: the two
  // bytes make one mark, and "A" is read afresh.
  for (int i = 1; i < length; ++i) {
    if (static_cast<size_t>(i) >= n) return -i;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < low || c > high) return -i;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

const char* UTF8ForDisplay(const char* text, WDL_String* storage) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  size_t valid = 0;
  for (int c; valid < n && (c = UTF8CharBytes(text + valid, n - valid)) > 0;) valid += static_cast<size_t>(c);
  if (valid == n) return text;

  // From here text is still read while storage is rewritten, so text must not point into storage.
  storage->Set("");
  if (valid) storage->Append(text, static_cast<int>(valid));
  for (size_t i = valid; i < n;) {
    const int c = UTF8CharBytes(text + i, n - i);
    if (c > 0) {
      storage->Append(text + i, c);
      i += static_cast<size_t>(c);
    } else {
      storage->Append(kReplacement);
      // The negated count is at least 1, so the loop always moves on.
      i += static_cast<size_t>(-c);
    }
  }
  return storage->Get();
}
