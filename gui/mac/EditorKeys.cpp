/*
 * Turns a macOS key press into the engine's key code, trying five virtual keys before the
 * character. Both letter cases share a code: "b" and "B" give 16.
 */
#include "EditorKeys.h"

#include "IGraphicsStructs.h"

int EditorKey(unsigned virtualKey, char c) {
  switch (virtualKey) {
    case 49:
      return EDITOR_KEY_SPACE;
    case 126:
      return EDITOR_KEY_UP;
    case 125:
      return EDITOR_KEY_DOWN;
    case 123:
      return EDITOR_KEY_LEFT;
    case 124:
      return EDITOR_KEY_RIGHT;
    default:
      break;
  }
  if (c >= '0' && c <= '9') return EDITOR_KEY_DIGIT_0 + (c - '0');
  if (c >= 'A' && c <= 'Z') return EDITOR_KEY_LETTER_A + (c - 'A');
  if (c >= 'a' && c <= 'z') return EDITOR_KEY_LETTER_A + (c - 'a');
  return -1;
}
