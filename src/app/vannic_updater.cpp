#include "app/vannic_updater.h"

VannicUpdater &VannicUpdater::shared() {
  static VannicUpdater updater;
  return updater;
}

// The feed, the download and the daily limit come with the update checker
// itself; until then both checks find nothing to do.

void VannicUpdater::checkForUpdates() {}

void VannicUpdater::checkAutomaticallyIfDue() {}
