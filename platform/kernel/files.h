// Files as the rest of the platform sees them: where the Windows directory
// is and how a program's file name becomes a path.
#pragma once

#include <string>

namespace nubo {

// The Windows directory: $NUBO_WINDIR, else $XDG_CONFIG_HOME/nubo, else
// ~/.config/nubo.  Made (mode 0700, parents too) when missing.  Empty when no
// such directory can be found or made.
std::string WindowsDirectory();

// A bare file name (no '/') names a file in the Windows directory; a name with
// a '/' is a path and is used as given.  Empty for a null or empty name, or
// when a bare name has no Windows directory to live in.
std::string ResolveWindowsPath(const char* name);

// How many files the program has open through OpenFile, _lopen and _lcreat.
int OpenFileCount();

}  // namespace nubo
