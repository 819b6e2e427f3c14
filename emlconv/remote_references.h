// Mail HTML made unable to reach the network: references to remote resources are replaced
// by a local placeholder before a page reaches the HTML-to-PDF converter.
#pragma once

#include <string>
#include <string_view>

namespace quillfen {

// True when the URL (entities, white space and control bytes as a browser ignores them)
// names another host: a scheme other than file (without a host), data, cid, about, mailto
// and tel, or a protocol-relative "//host".
bool IsRemoteUrl(std::string_view url);

// The CSS with every remote url() and @import target replaced by "data:,".
std::string RemoveRemoteCss(std::string_view css);

// The HTML with every remote resource reference replaced by "data:," (src, href of
// anything but a link the reader clicks, background, poster, data, action and the like),
// srcset holding a remote candidate emptied, remote CSS in style elements and attributes
// replaced, and <meta http-equiv="refresh"> and <meta http-equiv="link"> removed. Comments
// and everything else are copied unchanged.
std::string RemoveRemoteReferences(std::string_view html);

}  // namespace quillfen
