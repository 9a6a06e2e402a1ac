#pragma once

#include <QString>

// What the windows ask of the application's update checker. The application
// hands it to each window as it hands the store, so nothing of the windows
// reaches into the application for it.
class UpdateCheck {
public:
  virtual ~UpdateCheck() = default;
  // Starts a check the user asked for; the checker shows what it found.
  virtual void checkForUpdates() = 0;
  // What a check does in this build, for the button that starts one.
  virtual QString checkDescription() const = 0;
};
