#include "platform/pointer_press_watch.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {

xcb_connection_t *x11Connection() {
  auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
  if (!gui) return nullptr;
  auto *x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

} // namespace

PointerPressWatch::PointerPressWatch(QObject *parent) : QObject(parent) {}

PointerPressWatch::~PointerPressWatch() {
  stop();
}

bool PointerPressWatch::start() {
  if (watching_) return true;
  xcb_connection_t *connection = x11Connection();
  if (!connection) return false;
  const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_input_id);
  if (!extension || !extension->present) return false;
  // Raw events reach a client that selected them on the root window,
  // whoever has the pointer, from XInput 2.1 on; the toolkit has already
  // agreed its version with the server (a second, other version would be
  // refused), and every server in use speaks 2.1 or later.
  opcode_ = extension->major_opcode;
  QCoreApplication::instance()->installNativeEventFilter(this);
  select(true);
  watching_ = true;
  return true;
}

void PointerPressWatch::stop() {
  if (!watching_) return;
  watching_ = false;
  select(false);
  if (QCoreApplication *application = QCoreApplication::instance())
    application->removeNativeEventFilter(this);
}

void PointerPressWatch::select(bool presses) {
  xcb_connection_t *connection = x11Connection();
  if (!connection) return;
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return;
  // Only for the master devices: the masks the toolkit selects on the root
  // window for all devices stay as they are.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              presses ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0u};
  xcb_input_xi_select_events(connection, screen->root, 1, &selection.head);
  xcb_flush(connection);
}

bool PointerPressWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
  if (!watching_ || eventType != "xcb_generic_event_t") return false;
  const auto *event = static_cast<const xcb_generic_event_t *>(message);
  if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return false;
  const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
  if (generic->extension != opcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
    return false;
  // A raw event carries no position; the pointer is where the press was
  // within the time it takes to read it.
  emit pressed(QCursor::pos());
  return false;
}
