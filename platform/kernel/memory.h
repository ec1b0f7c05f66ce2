// Global memory: what the platform and tests know beyond the Windows calls.
#pragma once

#include <windows.h>

#include <cstddef>

namespace nubo {

// The largest block GlobalAlloc hands out (16 MB, as in 386 enhanced mode).
constexpr DWORD kGlobalMaxBlock = 16u * 1024u * 1024u;

// Current lock count of a block (0 for an invalid handle).
std::size_t GlobalLockCount(HGLOBAL h);

}  // namespace nubo
