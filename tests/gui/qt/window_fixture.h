// The set-up the Qt window's tests share: before each test function a fresh
// window on a fake file layer, shown and active; after it, the window gone.
// It lives with these tests alone: the Windows window's tests drive the real
// program in a process of its own (tests/win32/window_process.h), with no
// window object in the test to set up or a file layer to swap.
#ifndef TESTS_GUI_QT_WINDOW_FIXTURE_H_
#define TESTS_GUI_QT_WINDOW_FIXTURE_H_

#include <QObject>
#include <QTest>
#include <memory>

#include "gui/qt/uMain.h"
#include "tests/gui/qt/fake_file_api.h"
#include "tests/gui/qt/window_helpers.h"

class WindowFixture : public QObject {
  Q_OBJECT

 protected:
  // Sets up the fake file layer before the window shows.
  virtual void PrepareFiles(FakeFileApi& /*files*/) {}

  FakeFileApi* files_ = nullptr;
  std::unique_ptr<TfrmMain> window_;

 private slots:
  void init() {
    window_ = MakeWindow(files_);
    PrepareFiles(*files_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  void cleanup() { window_.reset(); }
};

#endif  // TESTS_GUI_QT_WINDOW_FIXTURE_H_
