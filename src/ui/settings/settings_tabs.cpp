// The tabs share one header; its meta-object code is built with this file.
#include "ui/settings/settings_tabs.h"
