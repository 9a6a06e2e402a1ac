/*
 * Builds the settings sheet: a header whose Done button runs the `dismiss` callback, a segmented
 * picker, and a scroll area that stacks the page of every tab in one column. The store's
 * settingsTab value alone decides what shows. Picking a segment writes that segment's tag to the
 * store. `sync` reads the value back, points the picker at it and shows only the matching page.
 * The constructor calls `sync` once, and again on every store change.
 */
#include "ui/settings/settings_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/theme.h"
#include "ui/settings/settings_tabs.h"

// Built once as a function-local static. Its order sets both the segment order and the page order.
// A title can differ from its tag: "Local Mac" is stored as "Local".
const QList<SettingsView::Tab> &SettingsView::tabs() {
  static const QList<Tab> all{{QStringLiteral("AI"), QStringLiteral("AI")},
                              {QStringLiteral("Local Mac"), QStringLiteral("Local")},
                              {QStringLiteral("Remote"), QStringLiteral("Remote")},
                              {QStringLiteral("Automation"), QStringLiteral("Automation")},
                              {QStringLiteral("Safety"), QStringLiteral("Safety")}};
  return all;
}

SettingsView::SettingsView(SystemMonitor &monitor, std::function<void()> dismiss,
                           UpdateCheck &updates, QWidget *parent)
    : QWidget(parent), monitor_(monitor) {
  setObjectName(QStringLiteral("settings.view"));
  auto *stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(18);

  auto *header = new QHBoxLayout;
  auto *titles = new QVBoxLayout;
  titles->setSpacing(4);
  auto *title = new QLabel(QStringLiteral("Settings"), this);
  title->setObjectName(QStringLiteral("settings.title"));
  title->setTextFormat(Qt::PlainText);
  title->setFont(SystemStyle::sizedFont(26, QFont::DemiBold));
  titles->addWidget(title);
  QLabel *subtitle =
      wrappingLabel(QStringLiteral("Configuration stays here; dashboard actions stay up front."),
                    SystemStyle::TextStyle::Body, true, this);
  subtitle->setObjectName(QStringLiteral("settings.subtitle"));
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  auto *done = new QPushButton(QStringLiteral("Done"), this);
  done->setObjectName(QStringLiteral("sheet.done"));
  done->setDefault(true);
  done->setAutoDefault(true);
  // The callback is moved into the lambda and runs on every click. The view itself neither hides
  // nor closes anything.
  connect(done, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] { dismiss(); });
  header->addWidget(done, 0, Qt::AlignVCenter);
  stack->addLayout(header);

  picker_ = new SegmentedPicker(QString(), this);
  picker_->setObjectName(QStringLiteral("settings.tabs"));
  picker_->showsPages(QStringLiteral("Settings Section"));
  // Object names come from the lowercased tag, so "Local" gives "settings.tab.local".
  for (const Tab &tab : tabs())
    picker_->addSegment(tab.title, QStringLiteral("settings.tab.") + tab.tag.toLower());
  // Choosing a segment is a plain write of its tag; the view follows the store.
  connect(picker_, &SegmentedPicker::activated, this, [this](int index) {
    // An index outside the list writes nothing. `sync` still runs and sets the picker back to the
    // store's value.
    if (index >= 0 && index < tabs().size()) monitor_.assignSettingsTab(tabs()[index].tag);
    sync();
  });
  stack->addWidget(picker_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("settings.scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // No Tab stop of its own: the tab scrolls to each control Tab reaches, and
  // a stop on the area itself would have no ring and nothing to name.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto *body = new QWidget;
  body->setObjectName(QStringLiteral("settings.body"));
  auto *cards = new QVBoxLayout(body);
  cards->setContentsMargins(0, 4, 0, 4);
  cards->setSpacing(18);
  // All five pages are made up front under `body`. The map's keys must match the tags in `tabs()`,
  // because the loop below looks each one up by tag.
  tabsByTag_.insert(QStringLiteral("AI"), new AISettingsTab(monitor_, body));
  tabsByTag_.insert(QStringLiteral("Remote"), new RemoteSettingsTab(monitor_, body));
  tabsByTag_.insert(QStringLiteral("Local"), new LocalSettingsTab(monitor_, updates, body));
  tabsByTag_.insert(QStringLiteral("Automation"), new AutomationSettingsTab(monitor_, body));
  tabsByTag_.insert(QStringLiteral("Safety"), new SafetySettingsTab(monitor_, body));
  // Layout order follows `tabs()`, not the map, whose iteration is sorted by key.
  for (const Tab &tab : tabs()) {
    SettingsTab *page = tabsByTag_.value(tab.tag);
    page->setObjectName(QStringLiteral("settings.page.") + tab.tag.toLower());
    cards->addWidget(page);
  }
  cards->addStretch(1);
  scroll_->setWidget(body);
  stack->addWidget(scroll_, 1);

  // Any property change resyncs the view, not only settingsTab. This keeps the shown page's
  // content current as well.
  connect(&monitor_, &SystemMonitor::changed, this, [this] { sync(); });
  sync();
}

SettingsView::~SettingsView() {
  // The tabs go after this body has run; a store change made while the
  // window closes must not reach them half destroyed.
  disconnect(&monitor_, nullptr, this, nullptr);
}

SettingsTab *SettingsView::shownTab() const {
  // Exact, case-sensitive: a value that names no tab shows an empty area.
  return tabsByTag_.value(monitor_.settingsTab(), nullptr);
}

void SettingsView::sync() {
  const QString &tag = monitor_.settingsTab();
  int index = -1;
  // A tag with no match leaves `index` at -1, so the picker shows no segment chosen.
  for (int i = 0; i < tabs().size(); ++i)
    if (tabs()[i].tag == tag) index = i;
  picker_->setCurrentIndex(index);

  SettingsTab *shown = shownTab();
  // Only the shown page is synced, so a hidden page catches up when it is next chosen.
  // `setVisible` is called only when the state must flip. For example, if the chosen page is
  // hidden, `isHidden()` is true and `tab == shown` is true, so it is shown. A visible page that
  // is not chosen gives false == false and is hidden.
  for (SettingsTab *tab : std::as_const(tabsByTag_)) {
    if (tab == shown) tab->sync();
    if (tab->isHidden() == (tab == shown)) tab->setVisible(tab == shown);
  }
}
