// The Windows icon (a hidden window owning a Shell_NotifyIcon icon) is not
// written yet: the start answers with an error, so the program says why.

#include "tray/tray_platform.h"

namespace tray {

bool start_platform_tray(base::Sender<TrayReply> reply) {
  reply.send(base::err("托盘图标尚未在 Windows 版实现"));
  return true;
}

}  // namespace tray
