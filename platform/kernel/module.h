// Modules: the image of a program's module as the resource compiler emits it,
// and the registry the kernel serves GetModuleHandle, GetProcAddress and the
// resource calls from.
//
// A module image is constant data built into the program: its name and
// description from the module definition, its resources as byte arrays and
// its exported procedures.  Registering an image makes a module instance, a
// Kind::Module handle that is both the HINSTANCE and the HMODULE of Windows.
//
// Resources are stored the way a Windows 3.1 executable stores them, so the
// services read them as Windows does:
//   - RT_STRING: blocks of 16 strings; block id = string id / 16 + 1; each
//     string is a length byte followed by that many characters (no zero).
//   - RT_DIALOG: the Win16 dialog template (DLGTEMPLATE and its items).
//   - RT_GROUP_ICON: the icon directory (WORD 0, WORD 1, WORD count, then per
//     image BYTE width, height, colour count, 0, WORD planes, WORD bits per
//     pixel, DWORD byte count, WORD RT_ICON id); RT_ICON: one image each, the
//     BITMAPINFOHEADER (height doubled), colour table, XOR bits and AND mask.
//   - other types (e.g. the string type "DIB"): the named file, byte for byte.
#pragma once

#include <cstddef>

#include <windows.h>

#include "platform/kernel/debug_channel.h"

namespace nubo {

// One resource.  typeName == nullptr means the numeric type typeId;
// name == nullptr means the numeric id.  String names and types are stored
// in upper case, as the resource compiler writes them.
struct ResourceEntry {
    const char* typeName;
    WORD typeId;
    const char* name;
    WORD id;
    const BYTE* data;  // may be nullptr when size is 0
    DWORD size;
};

// One exported procedure: its export name (as the module definition writes
// it), its ordinal (never 0) and its entry point.
struct ExportEntry {
    const char* name;
    WORD ordinal;
    FARPROC proc;
};

struct ModuleImage {
    const char* name;         // module name, e.g. "NUBO"
    const char* description;  // e.g. "SCRNSAVE :Nubo"
    const char* exeType;      // "WINDOWS"
    WORD heapSize;
    WORD stackSize;
    const ResourceEntry* resources;
    std::size_t resourceCount;
    const ExportEntry* exports;
    std::size_t exportCount;
};

// Makes a module instance of image (which must outlive it); 0 for a null image
// or a full handle table.  Registering the same image twice makes two
// instances; GetModuleHandle finds the oldest one still registered.
HINSTANCE ModuleRegister(const ModuleImage* image);

// Ends a module instance: its resource infos (FindResource handles) become
// stale.  Resources already loaded are copies and stay valid until freed.
void ModuleUnregister(HINSTANCE hinst);

// The image of a live module instance, or nullptr.
const ModuleImage* ModuleImageOf(HINSTANCE hinst);

// Procedure instances made by MakeProcInstance and not yet freed.
std::size_t ProcInstanceLiveCount();

// The program's own module, compiled from res/nubo.rc and res/nubo.def
// (library nubo_module).  g_moduleNuboResources is the same module without
// its exports (library nubo_module_resources), for tests that need the
// resources but not the saver's code.
extern const ModuleImage g_moduleNubo;
extern const ModuleImage g_moduleNuboResources;

}  // namespace nubo

// ---- for the kernel's resource services ----
namespace nubo {

// The resource info (FindResource handle) of resource number index of a
// module instance: made on first use, the same handle every time after;
// 0 for an invalid instance or index.
HRSRC ModuleResourceInfo(HINSTANCE hinst, std::size_t index);

// The resource a resource info names, when it is live and belongs to hinst;
// otherwise nullptr, and the call at `where` says why (debug channel).
const ResourceEntry* ModuleResourceOf(HINSTANCE hinst, HRSRC hrsrc, CallSite where = CallSite::current());

// Module, export and resource names compare as Windows compares them: ASCII
// letters ignoring case, every other byte as it is.
bool AsciiEqualNoCase(const char* a, const char* b);

}  // namespace nubo
