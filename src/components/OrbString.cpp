#include "components/OrbString.h"

#include <dlfcn.h>

#include "components/OrbMessages.h"
#include "strings/DezoruzodText.h"

namespace orb {

namespace {
void* libraryHandle = nullptr;
DezoruzodTextFunction* textFunction = nullptr;

// Cuts a UTF-8 text after kMaxStringLength characters.
std::string CutText(const char* text) {
  std::string out;
  int characters = 0;
  for (const char* p = text; *p; ++p) {
    const bool starts = (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    if (starts && ++characters > kMaxStringLength) break;
    out += *p;
  }
  return out;
}
}  // namespace

bool LoadStringLibrary(const char* path) {
  FreeStringLibrary();
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  auto* function = reinterpret_cast<DezoruzodTextFunction*>(dlsym(handle, kDezoruzodTextSymbol));
  if (!function) {
    dlclose(handle);
    return false;
  }
  libraryHandle = handle;
  textFunction = function;
  return true;
}

void FreeStringLibrary() {
  if (libraryHandle) dlclose(libraryHandle);
  libraryHandle = nullptr;
  textFunction = nullptr;
}

bool StringLibraryLoaded() {
  return libraryHandle != nullptr;
}

std::string LoadStringText(int32_t id) {
  if (!textFunction) return {};
  const char* text = textFunction(id);
  return text ? CutText(text) : std::string();
}

void ShowStringMessage(int32_t textId, int32_t captionId, uint16_t flags) {
  const std::string text = LoadStringText(textId);
  const std::string caption = text.empty() ? std::string() : LoadStringText(captionId);
  if (text.empty() || caption.empty()) {
    MessageSink().ShowMessageBox("String-Resource nicht gefunden!", "Fehler", flags);
  } else {
    MessageSink().ShowMessageBox(text, caption, flags);
  }
}

}  // namespace orb
