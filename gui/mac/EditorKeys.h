#pragma once
// The key table of the macOS views: a key press as the engine's EEditorKey code. Both the
// Carbon and the Cocoa view hand keys to the engine through it.

// The code for a key press (virtual key code and its character), -1 for a key the engine does
// not know. The space bar and the arrows count by key whatever character they carry; every
// other key by its character.
int EditorKey(unsigned virtualKey, char c);
