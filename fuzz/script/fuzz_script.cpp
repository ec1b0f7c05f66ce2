// Drives the input script parser with arbitrary bytes.
//
// Input: two bytes giving the screen (1 to 256 pixels a side, so that
// coordinates fall on both sides of its edges), one byte of mode, then the
// script's text: as it is (an even mode byte), or (odd) each byte choosing a
// word of the script language, so that whole lines come often.
// Beyond "no crash, no overread" it checks what a parsed script promises: its
// times never go back, every pointer event lies on the screen, what a line
// gives is bounded by the line, an error names a line of the text, and line
// ends written the Windows way read the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/headless/script.h"

namespace {

void Fail(int line) {
    std::fprintf(stderr, "fuzz_script: check at line %d failed\n", line);
    std::abort();
}

#define Check(ok) ((ok) ? (void)0 : Fail(__LINE__))

// The words the script language is made of, and some that it is not.
// clang-format off
constexpr std::string_view kWords[] = {
    "0", "1", "7", "55", "100", "319", "4096", "65535", "4294967295", "4294967296", "-1", "+2", "99999999999999",
    " ", "  ", "\t", "\n", "\r\n", "\r", "#", "key", "keydown", "keyup", "type", "move", "down", "up", "click",
    "KEY", "Click", "left", "right", "middle", "alt+", "shift+", "ctrl+", "Alt+Shift+", "RETURN", "escape", "F1",
    "F24", "A", "z", "9", "SPACE", "tab", "NUMPAD0", "FOO", "+", "\xe9", "\x01", "\0", "x"};
// clang-format on

bool Same(const nubo::ScriptEvent& a, const nubo::ScriptEvent& b) {
    return a.ms == b.ms && a.event.type == b.event.type && a.event.vk == b.event.vk && a.event.alt == b.event.alt &&
           a.event.ch == b.event.ch && a.event.button == b.event.button && a.event.x == b.event.x &&
           a.event.y == b.event.y;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    using namespace nubo;
    const int cx = data[0] + 1, cy = data[1] + 1;
    std::string built;
    std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
    if (data[2] & 1) {
        for (char c : text) built += kWords[uint8_t(c) % std::size(kWords)];
        text = built;
    }
    size_t lines = 1;
    for (char c : text) lines += c == '\n';

    std::vector<ScriptEvent> events;
    ScriptError err;
    if (!ParseInputScript(text, cx, cy, &events, &err)) {
        Check(err.line >= 0 && size_t(err.line) <= lines);
        Check(!err.what.empty() && err.what.find('\n') == std::string::npos);
        return 0;
    }
    // Typed text gives a character a byte; a key with its modifiers a few events.
    Check(events.size() <= 8 * text.size() + 8);
    uint32_t last = 0;
    for (const ScriptEvent& e : events) {
        Check(e.ms >= last);
        last = e.ms;
        switch (e.event.type) {
        case InputEvent::Type::MouseMove:
        case InputEvent::Type::ButtonDown:
        case InputEvent::Type::ButtonUp:
            Check(e.event.x >= 0 && e.event.x < cx && e.event.y >= 0 && e.event.y < cy);
            if (e.event.type != InputEvent::Type::MouseMove) Check(e.event.button >= 0 && e.event.button <= 2);
            break;
        case InputEvent::Type::KeyDown:
        case InputEvent::Type::KeyUp: Check(e.event.vk != 0 && e.event.vk <= 0xFF); break;
        case InputEvent::Type::Char: break;
        case InputEvent::Type::WindowMoved:
        case InputEvent::Type::WindowClose:
        case InputEvent::Type::WindowActivated: Check(false); break;  // a display's, never a script's
        }
    }
    // CR LF line ends read as LF ones.
    if (text.find('\r') == std::string_view::npos && text.size() < 4096) {
        std::string crlf;
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        std::vector<ScriptEvent> again;
        ScriptError err2;
        Check(ParseInputScript(crlf, cx, cy, &again, &err2));
        Check(again.size() == events.size());
        for (size_t i = 0; i < events.size(); ++i) Check(Same(again[i], events[i]));
    }
    return 0;
}
