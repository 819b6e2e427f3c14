// What the message preview lets a page do: the page is shown under a content policy that
// refuses scripts, forms, frames, <base> and every load but data: and cid:, the only
// navigation allowed is the one to the page itself, and a link leaves the preview for the
// system's opener only when the user clicked it and it is http(s) or mailto.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The policy every preview page is shown under, as the content of its meta element.
extern const char kPreviewContentPolicy[];

// The page with the policy's meta element in front of everything it holds, so that it is in
// force before the first element of the page is read.
std::string GuardPreviewPage(std::string_view page);

// The file URL of an existing file or folder (absolute, each byte outside the unreserved
// set percent-encoded); nothing for an empty path or one where nothing exists.
std::optional<std::string> PathToFileUrl(const std::filesystem::path& path);

// True for http:, https: and mailto: URLs (scheme compared without case).
bool IsOutsideLink(std::string_view url);

enum class PreviewNavigation {
  kAllow,        // the page itself
  kRefuse,       // anything else the page asks for
  kOpenOutside,  // refused here, handed to the system's opener
};

// Decides one navigation of the preview. expectedUrl is the URL of the page being shown,
// still unused; a user's click on an outside link opens it outside.
PreviewNavigation DecidePreviewNavigation(std::string_view url, std::string_view expectedUrl,
                                          bool userClick);
