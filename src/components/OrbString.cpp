#include "components/OrbString.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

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

// The file beside the object this code was loaded from (the block library or a
// program linked with it), for a loader that does not search there itself:
// under the address sanitizer a bare name loses the caller's $ORIGIN.
std::string BesideThisCode(const char* name) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&BesideThisCode), &info) == 0 || !info.dli_fname)
    return {};
  // A program names itself as it was started, perhaps without a folder.
  std::string self = std::strchr(info.dli_fname, '/') ? info.dli_fname : "";
  if (self.empty()) {
    char program[4096];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return {};
    self.assign(program, static_cast<size_t>(length));
  }
  return self.substr(0, self.rfind('/') + 1) + name;
}

void* OpenLibrary(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle || std::strchr(path, '/')) return handle;
  const std::string beside = BesideThisCode(path);
  return beside.empty() ? nullptr : dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
}
}  // namespace

bool LoadStringLibrary(const char* path) {
  FreeStringLibrary();
  void* handle = OpenLibrary(path);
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
