// A second yardstick for start-up: the empty Qt Widgets program with one
// line of text, so the first text's cost (the font database) is known apart
// from what the program adds.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("Login"));
  window.show();
  return QApplication::exec();
}
