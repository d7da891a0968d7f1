// An environment variable set for a scope, for tests that must not print into
// the user's own folders.
#pragma once

#include <QString>
#include <cstdlib>
#include <optional>
#include <string>

namespace velmora {

class TScopedEnv {
 public:
  TScopedEnv(const char* name, const QString& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.toLocal8Bit().constData(), 1);
  }
  ~TScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace velmora
