// The window module's one entry point: the program opens the module beside itself for every
// start that is not a conversion and hands it main()'s arguments.
#pragma once

// The entry point's name in the module's symbol table.
inline constexpr char kWindowModuleEntryName[] = "TambletWindowMain";

// The whole process of a start with the window's libraries: start-up, the second start's
// hand-off or the main window, the settings save. Returns the exit code.
extern "C" int TambletWindowMain(int argc, char** argv);
