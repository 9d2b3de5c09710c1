#pragma once
// What each platform's tray file provides to the portable tray.

#include "tray/tray.h"

namespace tray {

// Starts the icon on the platform's tray thread (on Linux the GTK UI thread,
// reached through GLib's default main context). It adds the icon, shows the
// start balloon, starts the hotkey poller and answers once on `reply`.
bool start_platform_tray(base::Sender<TrayReply> reply);

}  // namespace tray
