// Feeds arbitrary bytes to both DIB loaders.  A picture that loads must
// describe its own block exactly; it is then measured, copied and drawn, and
// everything is freed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/gdi/gdi.h"
#include "platform/gdi/pixmap.h"

#include <windows.h>

#include "dib/dib.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"

namespace {

const std::string& TempPath() {
    static const std::string path = [] {
        char templ[] = "/tmp/nubo-fuzz-dib-XXXXXX";
        int fd = mkstemp(templ);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(templ);
    }();
    return path;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void Exercise(HDIB h, HDC hdc) {
    if (!h) return;
    const DWORD cb = GlobalSize(h);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    Check(p != nullptr);
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, p, sizeof bi);
    // The header names exactly what the block holds.
    Check(bi.biSize == 40 && bi.biClrUsed < 16384);
    Check(40ull + 4ull * bi.biClrUsed + bi.biSizeImage <= cb);
    unsigned sum = 0;
    for (DWORD i = 0; i < cb; ++i) sum += p[i];
    GlobalUnlock(h);
    (void)sum;

    DWORD size = GetDIBSize(h);
    Check(static_cast<short>(LOWORD(size)) > 0 && HIWORD(size) != 0);
    HDIB copy = DuplicateDIB(h);
    DrawDIB(hdc, copy, -3, 5, SRCCOPY);
    DrawDIB(hdc, h, 10, -7, SRCAND);
    StretchDIB(hdc, h, 0, 0, 37, 29, SRCPAINT);
    DeleteDIB(copy);
    DeleteDIB(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nubo::Pixmap screen(64, 48);
    static HDC hdc = nubo::GdiCreateSurfaceDC(&screen, POINT{0, 0}, RECT{0, 0, 64, 48});

    // As a file on disk.
    if (FILE* f = std::fopen(TempPath().c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    Exercise(LoadDIBFile(TempPath().c_str()), hdc);

    // As resource 1 of type "DIB".
    nubo::ResourceEntry entry{"DIB", 0, nullptr, 1, data, static_cast<DWORD>(size)};
    nubo::ModuleImage image{"FUZZ", "fuzz", "WINDOWS", 0, 0, &entry, 1, nullptr, 0};
    HINSTANCE hinst = nubo::ModuleRegister(&image);
    Exercise(LoadDIB(hinst, MAKEINTRESOURCE(1)), hdc);
    nubo::ModuleUnregister(hinst);

    Check(nubo::HandleLiveCount(nubo::Kind::Global) == 0);
    Check(nubo::HandleLiveCount(nubo::Kind::Resource) == 0);
    Check(nubo::HandleLiveCount(nubo::Kind::Palette) == 0);
    Check(nubo::OpenFileCount() == 0);
    return 0;
}
