// Message texts by number from the family's string library.
//
// The library "DEZORUZOD6.so" is loaded once by its bare name, so the loader
// finds it beside the block library, or else from beside the file of this code. While it is not
// loaded, components use their built-in German texts, ShowStringMessage shows its fallback message
// and LoadStringText gives the empty string.
#pragma once

#include <cstdint>
#include <string>

namespace orb {

inline constexpr char kStringLibraryName[] = "DEZORUZOD6.so";
// The longest text LoadStringText hands out, in characters; longer texts are cut.
inline constexpr int kMaxStringLength = 254;

// Loads the string library (by default by its bare name); false when it cannot
// be loaded or lacks the text function. A library already loaded is freed first.
bool LoadStringLibrary(const char* path = kStringLibraryName);
void FreeStringLibrary();
bool StringLibraryLoaded();

// The text with this number, or "" when there is none.
std::string LoadStringText(int32_t id);
// A message box with text and caption by number; "String-Resource nicht
// gefunden!" under "Fehler" when either text is missing.
void ShowStringMessage(int32_t textId, int32_t captionId, uint16_t flags);

}  // namespace orb
