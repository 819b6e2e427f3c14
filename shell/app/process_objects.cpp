#include "shell/app/process_objects.h"

#include "mail/pff/libpff_api.h"
#include "mail/log/pst_log.h"
#include "services/app_settings.h"
#include "services/diagnostic_log.h"

void CreateProcessObjects() {
  LogMutex();
  SettingsMutex();
  static_cast<void>(theSettings);
  SetPstLogCallback(nullptr);  // the PST log's mutex and state; its sink comes at start-up
  GetLibpffApi();              // the PST library binding, empty until the first open
}
