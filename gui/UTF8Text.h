#pragma once
// Texts the editor shows come also from outside (a preset name from an .fxp file written
// elsewhere, a program name from a host) and need not be UTF-8. cairo refuses such a text and
// keeps the refusal in its shared, cached font, which then draws and measures nothing for the
// rest of the process; so every text is made valid before it is drawn or measured. Bytes that
// form no character are shown as U+FFFD: their encoding is unknown (Latin-1, Mac Roman, or UTF-8
// cut short by a fixed-size name field), and a guess would show wrong letters where the mark
// shows honestly that something cannot be read.
#include <cstddef>

#include "wdlstring.h"

// The bytes of the character at s, of at most n bytes: 1 to 4 for a valid UTF-8 character;
// else, negated, the bytes of the longest start of a character there (at least one), which
// stand for one unreadable character. Overlong forms, surrogates and values above U+10FFFF are
// not valid.
int UTF8CharBytes(const char* s, size_t n);

// The text to draw: text itself when it is valid UTF-8, else a copy in storage with every
// unreadable character replaced by U+FFFD. Null gives null.
const char* UTF8ForDisplay(const char* text, WDL_String* storage);
