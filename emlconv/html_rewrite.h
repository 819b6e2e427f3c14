// Rewrites of a message's HTML body: "cid:" links to saved assets, img tags removed, and the
// file extension of a saved asset.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quillfen {

// Content-ID (without angle brackets) to the relative link of its saved file.
using ContentIdLinks = std::map<std::string, std::string>;

// ".jpg" for "jpeg" and "jpg", ".png", ".gif", ".webp", ".bmp"; ".bin" for every other
// subtype. The comparison is exact.
std::string AssetExtensionForSubtype(std::string_view subtype);

// Replaces each "cid:" + id with the id's link, case-sensitively. Only whole ids match: the
// byte after the id must not continue it, so an id that is the start of another never
// replaces part of the longer one.
std::string RewriteCidLinks(std::string_view html, const ContentIdLinks& links);

// Drops every tag that starts with "<img" in any case, up to its ">"; without a ">" the rest
// is dropped.
std::string StripImgTags(std::string_view html);

}  // namespace quillfen
