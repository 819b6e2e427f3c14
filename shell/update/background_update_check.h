// The update check of the program's settings: the background loop fetching from the update
// endpoint and storing the time of each fetch in theSettings.
#pragma once

#include <memory>
#include <string>

#include "shell/update/update_check.h"

namespace update_check {

// Starts the loop on url (read by the caller from the language texts on the window's thread).
std::unique_ptr<UpdateCheckThread> StartBackgroundUpdateCheck(std::string url);

}  // namespace update_check
