#include "shell/gui_main.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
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
#include "ui/look.h"
#include "ui/resources.h"
#include "update/update_options.h"

namespace zova::shell {

namespace {

// SIGTERM and SIGINT (logout, Ctrl+C) end the program as the tray menu's exit does: the handler
// only writes a byte; the user-interface thread reads it and closes the window.
int g_signal_pipe[2] = {-1, -1};

void on_stop_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
}

}  // namespace

bool PrepareResources() {
  ui::CResourceManager& resources = ui::CResourceManager::Instance();
  resources.SetResourcePath(QString::fromStdString(skin_dir().string()));
  const bool loaded = resources.LoadResource(QStringLiteral("res.xml"));
  ui::PrepareProgramFonts(QString::fromStdString((program_dir() / "Font").string()));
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
  ui::UseProgramLook();
  if (!PrepareResources()) debug_line("res.xml could not be read");
  ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_cn.xml"));

  std::unique_ptr<DemoControl> demo;
  if (args.demo) {
    demo = std::make_unique<DemoControl>();
    demo->install();
    set_demo_update_server(true);  // the settings window asks the demo's loopback server only
  }
  MessageEndpoint endpoint;
  if (!endpoint.listen()) debug_line("the local message endpoint could not listen");

  auto* window = new CMainWnd;
  window->set_endpoint(&endpoint);
  endpoint.set_handler([window, &demo, &endpoint](const LocalMessage& message) {
    if (message.name == kDemoPlugMessage) {
      const LocalMessage reply =
          answer_demo_plug(demo.get(), message, [window](int row) { window->select_kind(row); });
      const std::string done(reply.data.begin(), reply.data.end());
      debug_line(reply.wparam == kDemoPlugDone ? "demo: " + done : "demo command refused");
      // Nothing is sent when the command came from a sender that did not register for it.
      endpoint.send_to_peer(demo_plug_peer_title(message.wparam), reply);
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
  std::unique_ptr<QSocketNotifier> stop_notifier;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) == 0) {
    stop_notifier = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(stop_notifier.get(), &QSocketNotifier::activated, window, [window] {
      char byte = 0;
      [[maybe_unused]] const ssize_t n = ::read(g_signal_pipe[0], &byte, 1);
      debug_line("stop signal: exiting");
      window->exit_program();
    });
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
  }
  app.exec();
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  stop_notifier.reset();
  endpoint.set_handler({});
  delete window;
  return 0;
}

}  // namespace zova::shell
