#include "shell/gui_main.h"

#include <QApplication>
#include <csignal>
#include <memory>

#include "platform/debug_sink.h"
#include "platform/message_endpoint.h"
#include "platform/paths.h"
#include "shell/demo_control.h"
#include "shell/instance.h"
#include "shell/main_wnd.h"
#include "shell/program_messages.h"
#include "shell/registered_messages.h"
#include "ui/fonts.h"
#include "ui/resources.h"

namespace zova::shell {

bool PrepareResources() {
  ui::CResourceManager& resources = ui::CResourceManager::Instance();
  resources.SetResourcePath(QString::fromStdString(skin_dir().string()));
  const bool loaded = resources.LoadResource(QStringLiteral("res.xml"));
  ui::LoadFontFolder(QString::fromStdString((program_dir() / "Font").string()),
                     ui::ProgramFontFiles());
  RegisterShellControls();
  return loaded;
}

int run_gui(const CliArgs& args, int argc, char** argv) {
  const uint32_t identifier = RegisterWindowMessage(kSoftwareIdentifierMessage);
  debug_line("软件标示：" + std::to_string(identifier));
  SingleInstance instance;
  if (!instance.is_first()) {
    // A second start only wakes the running window.
    SingleInstance::hand_over();
    return 0;
  }
  // A peer that goes away while a message to it is written must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  // Closing a secondary window while the main window is in the tray must not end the program;
  // only the tray menu's exit does.
  QApplication::setQuitOnLastWindowClosed(false);
  if (!PrepareResources()) debug_line("res.xml could not be read");
  ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_cn.xml"));

  std::unique_ptr<DemoControl> demo;
  if (args.demo) {
    demo = std::make_unique<DemoControl>();
    demo->install();
  }
  MessageEndpoint endpoint;
  if (!endpoint.listen()) debug_line("the local message endpoint could not listen");

  auto* window = new CMainWnd;
  window->set_endpoint(&endpoint);
  endpoint.set_handler([window, &demo](const LocalMessage& message) {
    if (message.name == kDemoPlugMessage) {
      if (!demo) return;
      const std::string command(message.data.begin(), message.data.end());
      if (const int row = DemoControl::shown_kind_row(command); row >= 0) {
        window->select_kind(row);
        return;
      }
      const std::string done = demo->apply(command);
      debug_line(done.empty() ? "unknown demo command " + command : "demo: " + done);
      return;
    }
    window->deliver_local_message(message);
  });
  if (!window->Create(nullptr, QStringLiteral("AT42 ZOVA"))) {
    debug_line("the main window could not be built");
    delete window;
    return 0;
  }
  window->CenterWindow();
  app.exec();
  endpoint.set_handler({});
  delete window;
  return 0;
}

}  // namespace zova::shell
