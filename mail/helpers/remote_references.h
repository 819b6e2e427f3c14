// Mail HTML made unable to reach the network: references to remote resources are replaced
// by a local placeholder in the copy of a page that the HTML-to-PDF converter reads. The
// converter prints a page as soon as it is loaded, so a remote web font would still be
// pending then and its text drawn as nothing; without the reference the next font is used.
#pragma once

#include <string>
#include <string_view>

// True when the URL (entities, white space and control bytes as a browser ignores them)
// names another host: a scheme other than file (without a host), data, cid, about, mailto
// and tel, or a protocol-relative "//host".
bool IsRemoteUrl(std::string_view url);

// The CSS with every remote url() and @import target replaced by "data:,".
std::string RemoveRemoteCss(std::string_view css);

// The page with every remote resource reference replaced by "data:," (src, href of anything
// but a link the reader clicks, background, poster, data, action and the like), srcset
// holding a remote candidate emptied, remote CSS in style elements and style attributes
// replaced (web fonts and @import among it), and <meta http-equiv="refresh"> and
// <meta http-equiv="link"> made an empty comment. Text, comments, end tags and the text of
// elements whose text is not markup are copied unchanged. False, with `offline` untouched,
// when the page holds no remote reference.
bool RemoveRemoteReferences(std::string_view html, std::string& offline);
