// The dynamic loader's last error about a module, without the file name it may open with.
#pragma once

#include <filesystem>
#include <string>

std::string DynamicLoaderError(const std::filesystem::path& module);
