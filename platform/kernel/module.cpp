// Module instances, exported procedures and procedure instances.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include <windows.h>

#include "platform/kernel/debug_channel.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/kernel/state.h"

namespace nubo {
namespace {

// What a module handle owns. The image is only borrowed, never freed here; infos runs parallel to
// image->resources, so infos[i] is the FindResource handle of resource i.
struct ModuleObject : Object {
    const ModuleImage* image = nullptr;
    std::vector<HRSRC> infos;  // one per resource, 0 until first found

    // Runs inside HandleFree once the module's slot is already detached, so the nested HandleFree
    // calls work on a consistent table. It is what makes a module's resource infos stale along
    // with it.
    ~ModuleObject() override {
        for (HRSRC h : infos)
            if (h) HandleFree(h, Kind::ResInfo);
    }
};

// Refers to its module by handle and index, not by pointer, so ModuleResourceOf can check the
// caller's instance and look the module up again.
struct ResInfoObject : Object {
    HINSTANCE module = 0;
    std::size_t index = 0;
};

// Registered instances, oldest first, for GetModuleHandle.  Outlives
// KernelReset (state.h), as the module handles do.
std::vector<HINSTANCE>& ModuleRegistry() { return kernel::ProcessState().lasting.modules; }

// Live procedure instances by procedure.  Outlives KernelReset (state.h):
// the leak checks count them after PlatformStop.
std::map<FARPROC, std::size_t>& ProcInstanceCounts() { return kernel::ProcessState().lasting.procInstances; }

// Says nothing on failure; callers that want the refusal reported call HandleWarnNotLive
// themselves.
ModuleObject* ModuleObjectOf(HINSTANCE h) { return HandleAs<ModuleObject>(h, Kind::Module); }

// "C:\WINDOWS\NUBO.SCR" or "nubo.exe" name the module NUBO.
std::string ModuleNameOfPath(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    std::string s(base);
    // Only the last dot counts: "A.B.EXE" gives "A.B".
    std::size_t dot = s.rfind('.');
    if (dot != std::string::npos) s.erase(dot);
    return s;
}

}  // namespace

// Neither pointer may be null. The mismatch test comes before the zero test, so "AB" against "ABC"
// stops at 0 against 'C' and nothing is read past the shorter string.
bool AsciiEqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

HINSTANCE ModuleRegister(const ModuleImage* image) try {
    if (!image) return 0;
    auto obj = std::make_unique<ModuleObject>();
    obj->image = image;
    obj->infos.assign(image->resourceCount, 0);
    ModuleRegistry().reserve(ModuleRegistry().size() + 1);  // so that the push below cannot fail
    // When no handle can be made, HandleAlloc destroys obj and gives 0, and the registry stays as
    // it was.
    HINSTANCE h = HandleAlloc(Kind::Module, std::move(obj));
    if (h) ModuleRegistry().push_back(h);
    return h;
} catch (const std::bad_alloc&) {
    return 0;
}

void ModuleUnregister(HINSTANCE hinst) {
    if (!HandleFree(hinst, Kind::Module)) {
        HandleWarnNotLive(hinst, Kind::Module);
        return;
    }
    auto& r = ModuleRegistry();
    // A freed handle must not stay in the registry: GetModuleHandle dereferences the object of
    // each entry without a null check.
    r.erase(std::remove(r.begin(), r.end(), hinst), r.end());
}

const ModuleImage* ModuleImageOf(HINSTANCE hinst) {
    ModuleObject* m = ModuleObjectOf(hinst);
    return m ? m->image : nullptr;
}

std::size_t ProcInstanceLiveCount() {
    std::size_t n = 0;
    // Counts instances, not procedures: two MakeProcInstance calls for the same procedure add 2.
    for (const auto& [proc, count] : ProcInstanceCounts()) n += count;
    return n;
}

HRSRC ModuleResourceInfo(HINSTANCE hinst, std::size_t index) {
    ModuleObject* m = ModuleObjectOf(hinst);
    if (!m || index >= m->infos.size()) return 0;
    // 0 means not made yet, so a failed HandleAlloc stores 0 and the next call tries again. m
    // stays good while the handle table grows, because the slot holds the object through a
    // pointer.
    if (!m->infos[index]) {
        std::unique_ptr<ResInfoObject> info(new (std::nothrow) ResInfoObject);
        if (!info) return 0;
        info->module = hinst;
        info->index = index;
        m->infos[index] = HandleAlloc(Kind::ResInfo, std::move(info));
    }
    return m->infos[index];
}

const ResourceEntry* ModuleResourceOf(HINSTANCE hinst, HRSRC hrsrc, CallSite where) {
    ResInfoObject* info = HandleAs<ResInfoObject>(hrsrc, Kind::ResInfo);
    if (!info) {
        HandleWarnNotLive(hrsrc, Kind::ResInfo, where);
        return nullptr;
    }
    // Two instances of one image have infos of their own, so an info made for 0x0020 is refused
    // with 0x0021 even though both name the same resource.
    if (info->module != hinst) {
        if (DebugChannelOn(DebugChannel::kernel))
            DebugSay(DebugChannel::kernel, "warn", where, "resource 0x%04X is module 0x%04X's, not 0x%04X's", hrsrc,
                     info->module, hinst);
        return nullptr;
    }
    ModuleObject* m = ModuleObjectOf(hinst);
    if (!m || info->index >= m->image->resourceCount) return nullptr;
    return &m->image->resources[info->index];
}

}  // namespace nubo

using namespace nubo;

HMODULE WINAPI GetModuleHandle(LPCSTR lpszModuleName) try {
    if (!lpszModuleName) return 0;
    // An instance handle in the low word stands for its own module.
    if (IS_INTRESOURCE(lpszModuleName)) {
        HINSTANCE h = static_cast<HINSTANCE>(reinterpret_cast<uintptr_t>(lpszModuleName));
        if (ModuleObjectOf(h)) return h;
        HandleWarnNotLive(h, Kind::Module);
        return 0;
    }
    // The whole name is tried first, so a module whose own name contains a dot is found before
    // anything is cut off. The registry's order makes the oldest instance win.
    for (HINSTANCE h : ModuleRegistry())
        if (AsciiEqualNoCase(ModuleObjectOf(h)->image->name, lpszModuleName)) return h;
    // A file name names the module of the same base name.
    std::string base = ModuleNameOfPath(lpszModuleName);
    // With no path or extension to strip, a second search would only repeat the first.
    if (base != lpszModuleName)
        for (HINSTANCE h : ModuleRegistry())
            if (AsciiEqualNoCase(ModuleObjectOf(h)->image->name, base.c_str())) return h;
    return 0;
} catch (const std::bad_alloc&) {
    return 0;
}

int WINAPI GetModuleFileName(HINSTANCE hinst, LPSTR lpszFileName, int cbFileName) {
    if (!ModuleObjectOf(hinst)) {
        HandleWarnNotLive(hinst, Kind::Module);
        return 0;
    }
    if (!lpszFileName || cbFileName <= 0) return 0;
    // Every module is built into this executable, so that is its file.
    char path[4096];
    // readlink writes no terminating zero, so the length it returns is the only measure of the
    // path.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return 0;
    // One byte is kept for the zero. With cbFileName 5 and a 20-byte path, 4 bytes are copied and
    // 4 is returned.
    std::size_t copied = std::min(static_cast<std::size_t>(n), static_cast<std::size_t>(cbFileName - 1));
    std::memcpy(lpszFileName, path, copied);
    lpszFileName[copied] = '\0';
    return static_cast<int>(copied);
}

FARPROC WINAPI GetProcAddress(HINSTANCE hinst, LPCSTR lpszProcName) {
    ModuleObject* m = ModuleObjectOf(hinst);
    if (!m) HandleWarnNotLive(hinst, Kind::Module);
    if (!m || !lpszProcName) return nullptr;
    const ModuleImage* img = m->image;
    // An ordinal arrives as a small number in the pointer itself, so it must be told apart before
    // the name comparison dereferences it.
    if (IS_INTRESOURCE(lpszProcName)) {
        WORD ordinal = static_cast<WORD>(reinterpret_cast<uintptr_t>(lpszProcName));
        for (std::size_t i = 0; i < img->exportCount; ++i)
            if (img->exports[i].ordinal == ordinal) return img->exports[i].proc;
        return nullptr;
    }
    for (std::size_t i = 0; i < img->exportCount; ++i)
        if (AsciiEqualNoCase(img->exports[i].name, lpszProcName)) return img->exports[i].proc;
    return nullptr;
}

// On Windows 3.1 a procedure instance is a thunk that loads the instance's
// data segment before jumping to the procedure.  With one flat address space
// the procedure itself will do; the count lets tests find unfreed ones.
FARPROC WINAPI MakeProcInstance(FARPROC lpProc, HINSTANCE) {
    if (!lpProc) return nullptr;
    // Comes before the count goes up, so a forced failure leaves nothing for the leak checks to
    // find.
    if (FailHere("MakeProcInstance")) return nullptr;
    try {
        // A procedure's first instance creates its entry at 0 and raises it to 1.
        ++ProcInstanceCounts()[lpProc];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return lpProc;
}

void WINAPI FreeProcInstance(FARPROC lpProc) {
    auto& m = ProcInstanceCounts();
    auto it = m.find(lpProc);
    // Null is ignored without a warning, since it is what a failed MakeProcInstance returns.
    if (it == m.end()) {
        if (lpProc) NUBO_WARN(kernel, "a procedure instance that was never made, or is freed already");
        return;
    }
    // An entry never stays at 0, so one free too many finds no entry and is reported instead of
    // wrapping the count. After two makes, the frees go 2 to 1, then erase; a third warns.
    if (--it->second == 0) m.erase(it);
}
