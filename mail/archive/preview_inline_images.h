// The preview page's inline images: each "cid:" reference of an HTML body becomes a data:
// URL of the message's own part with that content id, so that the page loads nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/export/pwx_attachment.h"

// True when the text holds "cid:" in any case.
bool HasContentIdReference(std::string_view html);

// The HTML with every "cid:" reference that names a part's content id (angle brackets and
// percent-encoding aside; first exact, then without case) replaced by that part's data:
// URL; references to no part stay as they are.
std::string InlineContentIdImages(std::string_view html,
                                  const std::vector<brantic::PwxAttachment>& parts);
