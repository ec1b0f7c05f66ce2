// Resources: finding, loading and locking a module's resources, and the
// string table.
#include <cstring>
#include <memory>
#include <new>

#include <windows.h>

#include "platform/kernel/debug_channel.h"
#include "platform/kernel/fail.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"

namespace nubo {
namespace {

// A loaded resource: a writable copy of the module's bytes, as Windows 3.1
// reads a resource into a global block of its own.
struct LoadedResource : Object {
    std::unique_ptr<BYTE[]> data;
    DWORD size = 0;
};

// What a name or type argument asks for: a number, or a string.
struct Key {
    bool numeric = false;
    WORD id = 0;
    const char* text = nullptr;
};

// "#123" is the number 123, as in Windows; other strings are names.
bool ParseKey(LPCSTR p, Key& key) {
    if (!p) return false;
    if (IS_INTRESOURCE(p)) {
        key.numeric = true;
        key.id = static_cast<WORD>(reinterpret_cast<uintptr_t>(p));
        return key.id != 0;
    }
    if (p[0] == '#' && p[1] != '\0') {
        unsigned long v = 0;
        const char* q = p + 1;
        for (; *q >= '0' && *q <= '9' && v <= 0xFFFF; ++q) v = v * 10 + static_cast<unsigned long>(*q - '0');
        if (*q == '\0' && v >= 1 && v <= 0xFFFF) {
            key.numeric = true;
            key.id = static_cast<WORD>(v);
            return true;
        }
    }
    key.numeric = false;
    key.text = p;
    return true;
}

bool KeyMatches(const Key& key, const char* text, WORD id) {
    if (key.numeric) return text == nullptr && id == key.id;
    return text != nullptr && AsciiEqualNoCase(text, key.text);
}

// Index of the resource of a module image, or -1.
long FindResourceIndex(const ModuleImage* img, const Key& name, const Key& type) {
    for (std::size_t i = 0; i < img->resourceCount; ++i) {
        const ResourceEntry& r = img->resources[i];
        if (KeyMatches(type, r.typeName, r.typeId) && KeyMatches(name, r.name, r.id)) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace
}  // namespace nubo

using namespace nubo;

HRSRC WINAPI FindResource(HINSTANCE hinst, LPCSTR lpszName, LPCSTR lpszType) {
    const ModuleImage* img = ModuleImageOf(hinst);
    if (!img) HandleWarnNotLive(hinst, Kind::Module);
    Key name, type;
    if (!img || !ParseKey(lpszName, name) || !ParseKey(lpszType, type)) return 0;
    long i = FindResourceIndex(img, name, type);
    return i < 0 ? 0 : ModuleResourceInfo(hinst, static_cast<std::size_t>(i));
}

HGLOBAL WINAPI LoadResource(HINSTANCE hinst, HRSRC hrsrc) {
    const ResourceEntry* r = ModuleResourceOf(hinst, hrsrc);
    if (!r) return 0;
    if (FailHere("LoadResource")) return 0;
    std::unique_ptr<LoadedResource> obj(new (std::nothrow) LoadedResource);
    if (!obj) return 0;
    // At least one byte, so that even an empty resource locks to a pointer.
    obj->data.reset(new (std::nothrow) BYTE[r->size ? r->size : 1]);
    if (!obj->data) return 0;
    if (r->size) std::memcpy(obj->data.get(), r->data, r->size);
    obj->size = r->size;
    return HandleAlloc(Kind::Resource, std::move(obj));
}

void FAR* WINAPI LockResource(HGLOBAL hglb) {
    LoadedResource* r = HandleAs<LoadedResource>(hglb, Kind::Resource);
    if (!r) {
        HandleWarnNotLive(hglb, Kind::Resource);
        return nullptr;
    }
    if (FailHere("LockResource")) return nullptr;
    return r->data.get();
}

// As in Windows 3.1: zero when the resource was freed, nonzero when not.
BOOL WINAPI FreeResource(HGLOBAL hglbResource) {
    if (HandleFree(hglbResource, Kind::Resource)) return FALSE;
    HandleWarnNotLive(hglbResource, Kind::Resource);
    return TRUE;
}

DWORD WINAPI SizeofResource(HINSTANCE hinst, HRSRC hrsrc) {
    const ResourceEntry* r = ModuleResourceOf(hinst, hrsrc);
    return r ? r->size : 0;
}

// Reads the module's string table in place: no handles are made, so loading
// strings never disturbs the counts of loaded resources.
int WINAPI LoadString(HINSTANCE hinst, UINT idResource, LPSTR lpszBuffer, int cbBuffer) {
    if (!lpszBuffer || cbBuffer <= 0) return 0;
    lpszBuffer[0] = '\0';
    const ModuleImage* img = ModuleImageOf(hinst);
    if (!img) {
        HandleWarnNotLive(hinst, Kind::Module);
        return 0;
    }
    Key name{true, static_cast<WORD>(idResource / 16 + 1), nullptr};
    Key type{true, 6 /* RT_STRING */, nullptr};
    long i = FindResourceIndex(img, name, type);
    if (i < 0) return 0;
    const ResourceEntry& r = img->resources[i];
    // Skip the strings before ours in the block; a block cut short holds
    // no more strings.
    DWORD pos = 0;
    for (UINT k = idResource % 16; k > 0; --k) {
        if (pos >= r.size) return 0;
        pos += 1u + r.data[pos];
    }
    if (pos >= r.size) return 0;
    DWORD len = r.data[pos];
    if (len > r.size - pos - 1) len = r.size - pos - 1;
    DWORD copied = len < static_cast<DWORD>(cbBuffer - 1) ? len : static_cast<DWORD>(cbBuffer - 1);
    std::memcpy(lpszBuffer, r.data + pos + 1, copied);
    lpszBuffer[copied] = '\0';
    return static_cast<int>(copied);
}
