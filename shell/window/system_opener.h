// Hands a link to the desktop's opener (xdg-open) on a thread of its own, so that the window
// never waits for it.
#pragma once

#include <string>

// Opens url with xdg-open through the process runner; only http:, https: and mailto: links
// are handed over. Failures are not reported.
void OpenOutsideLink(std::string url);
