#pragma once

// The update checker, one per process. The menu's "Check for Updates…" asks
// for a check on behalf of the user; every showing of a dashboard window asks
// for the automatic one, which limits itself to one a day.
class VannicUpdater {
public:
  static VannicUpdater &shared();

  void checkForUpdates();
  void checkAutomaticallyIfDue();

private:
  VannicUpdater() = default;
};
