// orv: the desktop program. A placeholder window until the shell is built.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Orvane");
  window.show();
  return app.exec();
}
