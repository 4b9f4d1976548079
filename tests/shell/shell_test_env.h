#pragma once
// Shared set-up of the shell's window tests: temporary user folders, the skin folder of the
// source tree, and a small window of our own.

#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

#include "ui/resources.h"
#include "ui/window.h"

namespace zova::shell::test {

inline QString SourceDir() {
  const char* dir = std::getenv("ZOVA_SOURCE_DIR");
  return QString::fromLocal8Bit(dir ? dir : ".");
}

// Points the user folders at fresh temporary folders and the resources at the skin folder.
class ShellEnv {
 public:
  ShellEnv() {
    setenv("ZOVA_CONFIG_HOME", (dir_.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("ZOVA_DATA_HOME", (dir_.path() + "/data").toLocal8Bit().constData(), 1);
    setenv("ZOVA_PROGRAM_DIR", SourceDir().toLocal8Bit().constData(), 1);
    auto& res = ui::CResourceManager::Instance();
    res.Reset();
    res.SetResourcePath(SourceDir() + "/skin");
    res.LoadResource();
  }
  QString Path() const { return dir_.path(); }
  std::filesystem::path ConfigFile() const {
    return std::filesystem::path((dir_.path() + "/config/AT42 ZOVA/settings.ini").toStdString());
  }
  std::filesystem::path MainIni() const {
    return std::filesystem::path((dir_.path() + "/data/AT42 ZOVA/main.ini").toStdString());
  }

 private:
  QTemporaryDir dir_;
};

// A window of the message box layout, standing in for a main window.
class TestWnd : public ui::WindowImplBase {
 public:
  QString GetSkinFile() const override { return QStringLiteral("XML_MSG"); }
};

}  // namespace zova::shell::test
