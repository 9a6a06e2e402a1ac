// The floor for the first-paint benchmark: a bare Qt Widgets main window of
// the same make-up as the dashboard's first view (a sidebar list, a header,
// four buttons and a scroll area), linked against Qt Widgets alone and timed
// the same way. With TARNWICK_REPORT_FIRST_PAINT set it prints
// "first-paint-ms N" (milliseconds since main() began) once the first paint
// pass of the window has finished, and quits; otherwise it stays open.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

class FirstPaintReporter : public QObject {
public:
  FirstPaintReporter(const QElapsedTimer &sinceMain, QWidget *window)
      : QObject(window), sinceMain_(sinceMain), window_(window) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Paint || reported_) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window_) return false;
    reported_ = true;
    QTimer::singleShot(0, this, [this] {
      std::printf("first-paint-ms %lld\n", static_cast<long long>(sinceMain_.elapsed()));
      std::fflush(stdout);
      QCoreApplication::quit();
    });
    return false;
  }

private:
  QElapsedTimer sinceMain_;
  QWidget *window_;
  bool reported_ = false;
};

} // namespace

int main(int argc, char **argv) {
  QElapsedTimer sinceMain;
  sinceMain.start();
  QApplication application(argc, argv);

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  window.resize(1240, 820);
  auto *central = new QWidget;
  auto *row = new QHBoxLayout(central);

  auto *sidebar = new QListWidget;
  for (const char *name : {"Overview", "Processes", "Recommended", "Cleanup", "AI Advisor",
                           "Ask AI", "Remote", "History", "Settings"})
    sidebar->addItem(QString::fromUtf8(name));
  sidebar->setFixedWidth(220);
  row->addWidget(sidebar);

  auto *column = new QVBoxLayout;
  auto *header = new QHBoxLayout;
  auto *title = new QLabel(QStringLiteral("Overview"));
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
  titleFont.setBold(true);
  title->setFont(titleFont);
  header->addWidget(title, 1);
  for (const char *name : {"Refresh", "Export", "Top App", "Purge"})
    header->addWidget(new QPushButton(QString::fromUtf8(name)));
  column->addLayout(header);

  auto *scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto *page = new QWidget;
  auto *pageColumn = new QVBoxLayout(page);
  pageColumn->addWidget(new QLabel(QStringLiteral("Sampling this machine...")), 0, Qt::AlignCenter);
  scroll->setWidget(page);
  column->addWidget(scroll, 1);
  row->addLayout(column, 1);
  window.setCentralWidget(central);

  if (!qEnvironmentVariableIsEmpty("TARNWICK_REPORT_FIRST_PAINT"))
    application.installEventFilter(new FirstPaintReporter(sinceMain, &window));
  window.show();
  return QApplication::exec();
}
