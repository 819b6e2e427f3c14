// How deep the walks of a mailbox's folder tree go: a damaged file can nest without end.
#pragma once

inline constexpr int kMaxFolderDepth = 512;
