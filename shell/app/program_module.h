// What opening a module of the program's own needs: where it lies, beside the executable, and
// what the dynamic loader says when it cannot be opened.
#pragma once

#include <filesystem>
#include <string>

// The file fileName beside the running executable; empty when the executable's folder is
// unknown.
std::filesystem::path ModuleBesideProgram(const char* fileName);

// The dynamic loader's last error about a module, without the file name it may open with.
std::string DynamicLoaderError(const std::filesystem::path& module);
