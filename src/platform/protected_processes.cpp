/*
 * Builds the two built-in sets of processes that are never offered for quitting, and picks the
 * host's set at build time. Each set pairs exact, case-sensitive command names with command-path
 * prefixes; a process matches on either one. host() builds its set once, on first call, in a
 * function-local static, and every later call returns that same object.
 */
#include "platform/protected_processes.h"

// Each prefix ends in "/", so "/System/" matches only commands inside that folder and not a
// sibling such as "/SystemX". The names are compared against the last component of the command.
ProtectedProcessSet ProtectedProcessSet::mac() {
  return {{QStringLiteral("kernel_task"), QStringLiteral("launchd"), QStringLiteral("WindowServer"),
           QStringLiteral("loginwindow"), QStringLiteral("Finder"),
           QStringLiteral("SystemUIServer"), QStringLiteral("ControlCenter"),
           QStringLiteral("Dock"), QStringLiteral("cfprefsd"), QStringLiteral("distnoted"),
           QStringLiteral("notifyd"), QStringLiteral("powerd"), QStringLiteral("runningboardd"),
           QStringLiteral("Tarnwick")},
          {QStringLiteral("/System/"), QStringLiteral("/usr/libexec/")}};
}

// Each name is matched exactly, so every variant a daemon runs under needs its own entry: kwin
// under three names, gnome-session under three. This program's name appears in both
// capitalizations because matching is case-sensitive.
ProtectedProcessSet ProtectedProcessSet::linuxDesktop() {
  return {{
              // init and the service manager (system and per-user instances)
              QStringLiteral("init"),
              QStringLiteral("systemd"),
              // display servers
              QStringLiteral("Xorg"),
              QStringLiteral("X"),
              QStringLiteral("Xwayland"),
              // desktop shells and window managers
              QStringLiteral("gnome-shell"),
              QStringLiteral("mutter"),
              QStringLiteral("kwin"),
              QStringLiteral("kwin_x11"),
              QStringLiteral("kwin_wayland"),
              QStringLiteral("kwin_wayland_wrapper"),
              QStringLiteral("plasmashell"),
              QStringLiteral("xfwm4"),
              QStringLiteral("xfdesktop"),
              QStringLiteral("xfce4-panel"),
              QStringLiteral("cinnamon"),
              QStringLiteral("muffin"),
              QStringLiteral("marco"),
              QStringLiteral("mate-panel"),
              QStringLiteral("openbox"),
              QStringLiteral("sway"),
              QStringLiteral("weston"),
              // session managers
              QStringLiteral("gnome-session"),
              QStringLiteral("gnome-session-binary"),
              QStringLiteral("gnome-session-ctl"),
              QStringLiteral("ksmserver"),
              QStringLiteral("startplasma-x11"),
              QStringLiteral("startplasma-wayland"),
              QStringLiteral("plasma_session"),
              QStringLiteral("xfce4-session"),
              QStringLiteral("cinnamon-session"),
              QStringLiteral("mate-session"),
              QStringLiteral("lxsession"),
              // display managers and their session helpers
              QStringLiteral("gdm"),
              QStringLiteral("gdm3"),
              QStringLiteral("gdm-session-worker"),
              QStringLiteral("gdm-wayland-session"),
              QStringLiteral("gdm-x-session"),
              QStringLiteral("sddm"),
              QStringLiteral("sddm-helper"),
              QStringLiteral("lightdm"),
              QStringLiteral("lxdm"),
              QStringLiteral("xdm"),
              // the message bus
              QStringLiteral("dbus-daemon"),
              QStringLiteral("dbus-broker"),
              QStringLiteral("dbus-broker-launch"),
              // audio
              QStringLiteral("pipewire"),
              QStringLiteral("pipewire-pulse"),
              QStringLiteral("wireplumber"),
              QStringLiteral("pulseaudio"),
              // portals
              QStringLiteral("xdg-desktop-portal"),
              QStringLiteral("xdg-desktop-portal-gnome"),
              QStringLiteral("xdg-desktop-portal-gtk"),
              QStringLiteral("xdg-desktop-portal-kde"),
              QStringLiteral("xdg-desktop-portal-wlr"),
              QStringLiteral("xdg-document-portal"),
              QStringLiteral("xdg-permission-store"),
              // login and polkit
              QStringLiteral("systemd-logind"),
              QStringLiteral("elogind"),
              QStringLiteral("polkitd"),
              QStringLiteral("polkit-gnome-authentication-agent-1"),
              QStringLiteral("polkit-kde-authentication-agent-1"),
              // keyrings
              QStringLiteral("gnome-keyring-daemon"),
              QStringLiteral("kwalletd5"),
              QStringLiteral("kwalletd6"),
              // this program
              QStringLiteral("Tarnwick"),
              QStringLiteral("tarnwick"),
          },
          {QStringLiteral("/usr/lib/systemd/"), QStringLiteral("/lib/systemd/"),
           QStringLiteral("/usr/libexec/")}};
}

// The #ifdef chooses at build time: macOS builds get mac(), and every other build gets
// linuxDesktop(). C++ initializes the static exactly once even when several threads call at the
// same time. The returned reference stays valid until the program exits.
const ProtectedProcessSet &ProtectedProcessSet::host() {
#ifdef Q_OS_MACOS
  static const ProtectedProcessSet set = mac();
#else
  static const ProtectedProcessSet set = linuxDesktop();
#endif
  return set;
}
