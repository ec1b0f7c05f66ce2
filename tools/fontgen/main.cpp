// nubo_fontgen: draws the platform's bitmap faces.
//
//   nubo_fontgen --out DIR [--sheet FILE.png]
//
// writes the Windows font resources DIR/sans8.fnt, DIR/sans8b.fnt and
// DIR/system.fnt, and optionally a contact sheet of every face.  Run by
// hand; the committed platform/gdi/fonts/ must equal its output.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/fontgen/faces.h"
#include "tools/fontgen/fnt.h"
#include "tools/fontgen/sheet.h"

namespace {

// Status 2 means a bad command line; main returns 1 when a directory or file cannot be written.
int Usage() {
    std::fprintf(stderr, "usage: nubo_fontgen --out DIR [--sheet FILE.png]\n");
    return 2;
}

// fclose flushes what is still buffered, so its result counts as part of the write. It stands
// first in the condition so that the file is closed even after a short write.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, sheet;
    for (int i = 1; i < argc; ++i) {
        // An option given last without its value fails the i + 1 test and ends in Usage(). If an
        // option is repeated, the later value wins.
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
        else if (!std::strcmp(argv[i], "--sheet") && i + 1 < argc)
            sheet = argv[++i];
        else
            return Usage();
    }
    if (out.empty()) return Usage();
    std::error_code ec;
    // The error_code form reports failure through ec instead of throwing; a directory that already
    // exists is no error.
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "nubo_fontgen: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }

    std::vector<fontgen::Face> faces;
    // All faces are built before the first file is opened, so a design that BuildFace refuses ends
    // the program with the existing fonts untouched.
    for (const fontgen::FaceDesign* d : fontgen::AllDesigns()) faces.push_back(fontgen::BuildFace(*d));
    bool ok = true;
    for (const fontgen::Face& f : faces) {
        const fontgen::FaceDesign& d = *f.design;
        std::vector<uint8_t> bytes = fontgen::FntFile(f);
        // A failed write is remembered but does not stop the loop, so the other faces and the
        // sheet are still tried.
        if (!WriteFile(out + "/" + d.file, bytes)) {
            std::fprintf(stderr, "nubo_fontgen: cannot write %s/%s\n", out.c_str(), d.file);
            ok = false;
        }
        std::printf("%s: %s, %d high, ascent %d, average width %d, widest %d, letters %d wide on average, %zu bytes\n",
                    d.file, d.faceName, d.height, d.ascent, f.avgWidth, f.maxWidth, f.letterWidth, bytes.size());
    }
    if (!sheet.empty() && !fontgen::WriteSheet(sheet, faces)) {
        std::fprintf(stderr, "nubo_fontgen: cannot write %s\n", sheet.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
