// Input given while a run holds the window is dropped: the window takes
// none during the run, and none of it is carried out once the run ends.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "tests/gui/qt/data_rows.h"
#include "tests/gui/qt/window_fixture.h"
#include "tests/gui/qt/window_helpers.h"

namespace {

// Events for a target, made on the window's thread and posted from the
// file worker while a write of the run waits, as the system queues the
// user's input meanwhile.
struct QueuedInput {
  QObject* target;
  std::unique_ptr<QEvent> event;
};

std::vector<QueuedInput> ClickOn(QPushButton* button) {
  const QPointF middle = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(middle);
  std::vector<QueuedInput> input;
  for (const QEvent::Type type :
       {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    input.push_back(
        {button,
         std::make_unique<QMouseEvent>(
             type, middle, global, Qt::LeftButton,
             type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
             Qt::NoModifier)});
  }
  return input;
}

std::vector<QueuedInput> KeyOn(QWidget* target, Qt::Key key,
                               Qt::KeyboardModifiers modifiers) {
  std::vector<QueuedInput> input;
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    input.push_back(
        {target, std::make_unique<QKeyEvent>(type, key, modifiers)});
  }
  return input;
}

int RunsLogged(const QWidget* window) {
  return static_cast<int>(
      LogLines(LogView(window))
          .count("Creating buffered test file on network drive"));
}

}  // namespace

class WindowRunInputTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void inputDuringARunStartsNothingAfterIt_data() {
    AddTextRows("input", {{"click on Start test", "click Start test"},
                          {"click on Test limit", "click Test limit"},
                          {"Space on the focused Start test", "Space"},
                          {"the plain letter S on a button", "S"}});
  }
  void inputDuringARunStartsNothingAfterIt() {
    QFETCH(QString, input);
    auto* start = ControlNamed<QPushButton>(window_.get(), "TntButton1");
    auto* limit = ControlNamed<QPushButton>(window_.get(), "TntButton3");
    std::vector<QueuedInput> queued;
    if (input == "click Start test") queued = ClickOn(start);
    if (input == "click Test limit") queued = ClickOn(limit);
    if (input == "Space") queued = KeyOn(start, Qt::Key_Space, Qt::NoModifier);
    if (input == "S") queued = KeyOn(start, Qt::Key_S, Qt::NoModifier);
    QVERIFY(!queued.empty());
    files_->creation_fails = false;
    files_->during_write = [&queued] {
      for (QueuedInput& given : queued) {
        QCoreApplication::postEvent(given.target, given.event.release());
      }
      queued.clear();
    };
    start->setFocus();

    QTest::mouseClick(start, Qt::LeftButton);  // returns after the run
    QVERIFY(queued.empty());  // the input was given during the run
    QTest::qWait(300);        // time for whatever the queue still held

    QCOMPARE(RunsLogged(window_.get()), 1);
    QVERIFY(window_->isVisible());
    // The window takes input again: the next click is a run of its own.
    files_->during_write = nullptr;
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(RunsLogged(window_.get()), 2);
  }
};

QTEST_MAIN(WindowRunInputTest)
#include "window_run_input_test.moc"
