#pragma once
// Text buffer: set, append and read as a NUL-terminated string. Copies are deep.
#include <string>

class WDL_String {
 public:
  WDL_String() = default;
  explicit WDL_String(const char* text) { Set(text); }

  // maxlen > 0 takes at most that many characters of text.
  void Set(const char* text, int maxlen = 0);
  void Append(const char* text, int maxlen = 0);
  // Formatted forms write at most maxlen characters.
  void SetFormatted(int maxlen, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void AppendFormatted(int maxlen, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Keeps at most length characters.
  void SetLen(int length);

  const char* Get() const { return mText.c_str(); }
  int GetLength() const { return static_cast<int>(mText.size()); }

 private:
  std::string mText;
};
