// Small bitmap files built byte by byte, a module that carries them as "DIB"
// resources, and a temporary directory to hold them as files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <windows.h>

#include "dib/dib.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"

namespace saver_test {

// What to write into a bitmap file.  Fields left at -1 follow from the rest.
struct Bmp {
    int32_t width = 4;
    int32_t height = 2;
    uint16_t bits = 4;
    uint32_t clrUsed = 0;    // as stored in the header
    uint32_t sizeImage = 0;  // as stored in the header
    uint32_t biSize = 40;
    uint16_t type = 0x4D42;
    long tableEntries = -1;  // entries written: default what the loader takes
    long bitsBytes = -1;     // bytes of bits written: default what the loader takes
    long offBits = -1;       // default: right after the table
    long truncateTo = -1;    // cut the whole file to this many bytes

    // What the loader makes of the header.
    uint32_t Colors() const {
        if (clrUsed) return clrUsed;
        return bits <= 8 ? (1u << bits) : 0u;
    }
    uint32_t Image() const {
        if (sizeImage) return sizeImage;
        return static_cast<uint32_t>(((static_cast<long long>(bits) * width + 31) / 32) * 4 * height);
    }
};

// Table entries and bits carry a pattern, so copies can be checked byte by byte.
inline uint8_t TableByte(std::size_t i) { return static_cast<uint8_t>(0x40 + i * 5); }
inline uint8_t BitsByte(std::size_t i) { return static_cast<uint8_t>(1 + i * 7 + (i >> 8)); }

inline void Put16(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
inline void Put32(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

inline std::vector<uint8_t> MakeBmp(const Bmp& b) {
    const long table = b.tableEntries >= 0 ? b.tableEntries : static_cast<long>(b.Colors());
    const long bitsBytes = b.bitsBytes >= 0 ? b.bitsBytes : static_cast<long>(b.Image());
    const long off = b.offBits >= 0 ? b.offBits : 54 + 4 * table;
    std::vector<uint8_t> v(static_cast<std::size_t>(std::max(54 + 4 * table, off + bitsBytes)), 0);
    Put16(v, 0, b.type);
    Put32(v, 2, static_cast<uint32_t>(v.size()));
    Put32(v, 10, static_cast<uint32_t>(off));
    Put32(v, 14, b.biSize);
    Put32(v, 18, static_cast<uint32_t>(b.width));
    Put32(v, 22, static_cast<uint32_t>(b.height));
    Put16(v, 26, 1);
    Put16(v, 28, b.bits);
    Put32(v, 34, b.sizeImage);
    Put32(v, 38, 2835);
    Put32(v, 42, 2835);
    Put32(v, 46, b.clrUsed);
    Put32(v, 50, 0);
    for (long i = 0; i < 4 * table; ++i) v[54 + i] = TableByte(static_cast<std::size_t>(i));
    for (long i = 0; i < bitsBytes; ++i) v[off + i] = BitsByte(static_cast<std::size_t>(i));
    if (b.truncateTo >= 0 && static_cast<std::size_t>(b.truncateTo) < v.size())
        v.resize(static_cast<std::size_t>(b.truncateTo));
    return v;
}

// A module whose "DIB" resources are the given files, numbered from 1.
class DibModule {
public:
    explicit DibModule(std::vector<std::vector<uint8_t>> files) : files_(std::move(files)) {
        for (std::size_t i = 0; i < files_.size(); ++i)
            entries_.push_back(nubo::ResourceEntry{"DIB", 0, nullptr, static_cast<WORD>(i + 1), files_[i].data(),
                                                   static_cast<DWORD>(files_[i].size())});
        image_ =
            nubo::ModuleImage{"DIBTEST", "DIB test", "WINDOWS", 0, 0, entries_.data(), entries_.size(), nullptr, 0};
        hinst_ = nubo::ModuleRegister(&image_);
    }
    ~DibModule() { nubo::ModuleUnregister(hinst_); }
    DibModule(const DibModule&) = delete;
    DibModule& operator=(const DibModule&) = delete;

    HINSTANCE Instance() const { return hinst_; }

private:
    std::vector<std::vector<uint8_t>> files_;
    std::vector<nubo::ResourceEntry> entries_;
    nubo::ModuleImage image_{};
    HINSTANCE hinst_ = 0;
};

// A directory of its own, removed with everything in it.
class TempDir {
public:
    TempDir() {
        char templ[] = "/tmp/nubo-saver-XXXXXX";
        const char* d = mkdtemp(templ);
        path_ = d ? d : "";
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::string cmd = "rm -rf '" + path_ + "'";
            if (std::system(cmd.c_str()) != 0) { /* nothing to be done */
            }
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::string p = path_ + "/" + name;
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return p;
    }

private:
    std::string path_;
};

// A packed DIB made directly in a block, as the loaders leave it: the header
// with biClrUsed and biSizeImage explicit, the table, the bits (bottom row
// first, rows padded to 32-bit words by the caller).
inline HDIB MakeDIB(int32_t width, int32_t height, uint16_t bits, const std::vector<RGBQUAD>& table,
                    const std::vector<uint8_t>& image) {
    const DWORD cb = static_cast<DWORD>(40 + 4 * table.size() + image.size());
    HGLOBAL h = GlobalAlloc(GHND, cb);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    if (!p) return 0;
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = width;
    bi.biHeight = height;
    bi.biPlanes = 1;
    bi.biBitCount = bits;
    bi.biSizeImage = static_cast<DWORD>(image.size());
    bi.biClrUsed = static_cast<DWORD>(table.size());
    std::memcpy(p, &bi, sizeof bi);
    if (!table.empty()) std::memcpy(p + 40, table.data(), 4 * table.size());
    if (!image.empty()) std::memcpy(p + 40 + 4 * table.size(), image.data(), image.size());
    GlobalUnlock(h);
    return h;
}

inline RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

inline std::size_t LiveGlobals() { return nubo::HandleLiveCount(nubo::Kind::Global); }
inline std::size_t LiveResources() { return nubo::HandleLiveCount(nubo::Kind::Resource); }

}  // namespace saver_test
