// Drives modal windows as a user would, for tests that call something that blocks in a modal
// event loop (a dialog's exec()). Each step runs on the next modal window that shows, once the
// event loop that shows it is running. A modal window that no step expects, or one still open
// when the time is up, fails the test and is ended with done(0), so that no test hangs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vellum::test {

class TModalDriver {
 public:
  using TStep = std::function<void(QWidget*)>;

  explicit TModalDriver(int TimeoutMs = 10000) : FTimeoutMs(TimeoutMs) {
    FClock.start();
    FTick.setInterval(5);
    QObject::connect(&FTick, &QTimer::timeout, [this] { Tick(); });
    FTick.start();
  }
  ~TModalDriver() {
    EXPECT_TRUE(FSteps.empty()) << FSteps.size() << " expected modal window(s) never showed";
  }
  TModalDriver(const TModalDriver&) = delete;
  TModalDriver& operator=(const TModalDriver&) = delete;

  // Adds a step for the next modal window.
  TModalDriver& Then(TStep Step) {
    FSteps.push_back(std::move(Step));
    return *this;
  }

  // The modal windows that showed, each with its object name, in order.
  const std::vector<std::string>& Seen() const { return FSeen; }

 private:
  void Tick() {
    QWidget* Modal = QApplication::activeModalWidget();
    if (!Modal || !Modal->isVisible()) return;
    if (Modal == FHandled) {
      if (FClock.elapsed() > FTimeoutMs) End(Modal, "a modal window stayed open");
      return;
    }
    // A window whose step opened a nested one is active again once that one closes, while its
    // step still runs: it is no new window until it has been hidden.
    std::erase_if(FOpen, [](const QPointer<QWidget>& W) { return !W || !W->isVisible(); });
    for (const QPointer<QWidget>& Earlier : FOpen)
      if (Earlier == Modal) return;
    FOpen.emplace_back(Modal);
    FHandled = Modal;
    FSeen.push_back(Modal->objectName().toStdString());
    if (FSteps.empty()) {
      End(Modal, "unexpected modal window " + Modal->objectName().toStdString());
      return;
    }
    TStep Step = std::move(FSteps.front());
    FSteps.pop_front();
    // Run outside this timer's slot, so that a step that opens a nested modal window does not
    // stop the driver from seeing it.
    QPointer<QWidget> Target(Modal);
    QTimer::singleShot(0, [Target, Step = std::move(Step)] {
      if (Target) Step(Target);
    });
  }

  static void End(QWidget* Modal, const std::string& Why) {
    ADD_FAILURE() << Why;
    if (auto* Dialog = qobject_cast<QDialog*>(Modal))
      Dialog->done(0);
    else
      Modal->close();
  }

  int FTimeoutMs;
  QElapsedTimer FClock;
  QTimer FTick;
  QPointer<QWidget> FHandled;
  std::vector<QPointer<QWidget>> FOpen;  // the windows given a step that still show
  std::deque<TStep> FSteps;
  std::vector<std::string> FSeen;
};

// The child of Parent with Name and type T, failing the test when there is none.
template <class T>
T* Child(QWidget* Parent, const char* Name) {
  T* Found = Parent->findChild<T*>(QString::fromLatin1(Name));
  EXPECT_NE(Found, nullptr) << "no child " << Name;
  return Found;
}

}  // namespace vellum::test
