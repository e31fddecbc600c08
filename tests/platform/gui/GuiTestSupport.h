// The GUI under test: the application started once per test program on
// Qt's offscreen platform, helpers that run its event loop and that answer
// the message boxes the program shows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Forms.h"

namespace velmora::guitest {

class TGuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application.Initialize();
  }
  void TearDown() override { Application.Done(); }
};

inline ::testing::Environment* const gGuiEnvironment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

// A form freed the one right way at the end of a test.
struct TFormDeleter {
  void operator()(TForm* AForm) const { AForm->Free(); }
};
template <typename T>
using TFormPtr = std::unique_ptr<T, TFormDeleter>;

// Runs the event loop until APred holds (true) or the safety time-out has
// passed (false).
template <typename Pred>
bool PumpUntil(Pred APred, std::chrono::milliseconds ATimeout = std::chrono::seconds(20)) {
  QElapsedTimer t;
  t.start();
  while (!APred()) {
    if (t.elapsed() > ATimeout.count()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Answers every message box that opens while it lives, as a user pressing
// OK, and keeps their texts.
class TMessageBoxWatch {
 public:
  TMessageBoxWatch() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        FTexts.push_back(box->text().toStdString());
        FTitles.push_back(box->windowTitle().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    FTimer.start(5);
  }
  const std::vector<std::string>& Texts() const { return FTexts; }
  const std::vector<std::string>& Titles() const { return FTitles; }

 private:
  QTimer FTimer;
  std::vector<std::string> FTexts;
  std::vector<std::string> FTitles;
};

}  // namespace velmora::guitest
