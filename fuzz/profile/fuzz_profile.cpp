// Drives the profile reader and rewriter with arbitrary bytes.
//
// Input: one byte of options, then up to three NUL-separated names (section,
// key, value), then the file's text.  Beyond "no crash, no overread" it checks
// what every write promises: what was written reads back, what was deleted
// is gone, and nothing before the first changed byte moves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/profile.h"

namespace {

std::string_view TakeField(std::string_view& in) {
    std::size_t nul = in.find('\0');
    std::string_view f = in.substr(0, nul);
    in.remove_prefix(nul == std::string_view::npos ? in.size() : nul + 1);
    return f;
}

void Fail(int line) {
    std::fprintf(stderr, "fuzz_profile: check at line %d failed\n", line);
    std::abort();
}

#define Check(ok) ((ok) ? (void)0 : Fail(__LINE__))

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    using namespace nubo::profile;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    uint8_t options = static_cast<uint8_t>(in[0]);
    in.remove_prefix(1);
    std::string_view section = TakeField(in);
    std::string_view key = TakeField(in);
    std::string_view value = TakeField(in);
    std::string_view text = in;

    // Reading: any text, any names.
    // Find gives a copy of the value: trimmed, one line.
    std::optional<std::string> found = Find(text, section, key);
    if (found) Check(found->find('\n') == std::string::npos && Trim(*found) == *found);
    if (auto keys = Keys(text, section)) {
        for (std::string_view k : *keys) Check(!k.empty() && Find(text, section, k).has_value());
    }
    if (found) (void)ReadInt(*found);

    // Writing: set, delete a key, or delete a section.
    std::optional<std::string_view> k = key, v = value;
    switch (options % 3) {
    case 1: v.reset(); break;
    case 2:
        k.reset();
        v.reset();
        break;
    default: break;
    }
    if (!CanWrite(section, k, v)) return 0;
    std::string after = Write(text, section, k, v);

    if (k && v) {
        std::optional<std::string> back = Find(after, section, *k);
        Check(back.has_value() && *back == Trim(*v));
    } else if (k) {
        Check(!Find(after, section, *k).has_value());
    } else {
        Check(!Keys(after, section).has_value());
    }
    // A write never touches the bytes before the line it changes: the texts
    // agree up to the first difference, and what differs is one region.
    std::size_t same = 0;
    while (same < after.size() && same < text.size() && after[same] == text[same]) ++same;
    std::size_t tailA = after.size(), tailT = text.size();
    while (tailA > same && tailT > same && after[tailA - 1] == text[tailT - 1]) --tailA, --tailT;
    if (k && v) {
        // A set adds or replaces; what is gone from the old text is at most
        // the old value of one line.
        std::string_view removed = text.substr(same, tailT - same);
        Check(removed.find('\n') == std::string_view::npos);
    }
    // Writing the same again changes nothing more.
    Check(Write(after, section, k, v) == after);
    return 0;
}
