// The yardstick of the start-up benchmark: an empty Qt Widgets window of the main window's size
// and nothing else.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("empty window"));
  window.resize(800, 572);
  window.show();
  return QApplication::exec();
}
