// The inline-image listing over the node database, in the order and form of the library's
// walk; a message the node database cannot read is read through the library by its id.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace brantic {

// Prints the listing as DumpCidImages does; false, with nothing printed, when the node
// database's reader refuses the file or its folder tree.
bool DumpCidImagesOverNodeDatabase(const std::filesystem::path& path, std::int32_t limit, std::FILE* out);

}  // namespace brantic
