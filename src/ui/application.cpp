/*
 * Gives TApplication its name and desktop file name. It also turns any exception escaping event
 * delivery into a ShowException call, builds the plain-text critical error box, and ends the
 * process through Halt.
 */
#include "ui/application.h"

#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

#include "ui/qtconvert.h"

namespace vellum {

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {
  setApplicationName(QString::fromLatin1(ApplicationTitle));
  setDesktopFileName(QString::fromLatin1(DesktopFileName));
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (const std::exception& E) {
    ShowException(E);
  } catch (...) {
    ShowException(Exception(SUnknownHandlerException));
  }
  // After a caught exception, the event is reported as not handled.
  return false;
}

void ShowErrorBox(const std::exception& E) {
  QMessageBox Box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                  QString::fromStdString(ExceptionMessageUtf8(E)), QMessageBox::Ok,
                  QApplication::activeWindow());
  Box.setObjectName(QString::fromLatin1(ErrorBoxName));
  Box.setTextFormat(Qt::PlainText);
  Box.exec();
}

void Halt(int ExitCode) {
  std::fflush(nullptr);
  // std::_Exit skips atexit handlers and static destructors, so fflush(nullptr) first flushes
  // every open C output stream.
  std::_Exit(ExitCode);
}

}  // namespace vellum
