// Keys and text, one path in every mode: each key through the locale's
// input method (dead keys, compose sequences), down and up with the code
// Windows gives it on the layout in use, and its text as Windows-1252.

#include "platform/backend/x11/impl.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <string_view>

#include <X11/XKBlib.h>

namespace nubo {

using Impl = X11Backend::Impl;

// Opened at the first key: reading the locale's compose table costs more
// than the whole rest of the start, and most runs end on their first key.
// Every mode composes through it, so that the same keys give the same text
// in the settings' dialogs and at the prompt.
void Impl::OpenInputMethod() {
    imOpened = true;
    // Characters through the locale's input method; plain keysyms without one.
    if (std::setlocale(LC_CTYPE, "") && XSupportsLocale()) {
        XSetLocaleModifiers("");
        xim = XOpenIM(dpy, nullptr, nullptr, nullptr);
        if (xim && !windowsMode)
            xic = XCreateIC(xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, win, XNFocusWindow,
                            win, nullptr);
    }
}

// Keys, the keyboard's changes and the input method's own traffic; true
// when the event was one of them.
bool Impl::TakeKeyboardEvent(XEvent& e) {
    if (e.type == MappingNotify) {
        if (e.xmapping.request != MappingPointer) {
            XRefreshKeyboardMapping(&e.xmapping);
            layoutGroup = -1;
        }
        return true;
    }
    if (e.type != KeyPress && e.type != KeyRelease) return xim && XFilterEvent(&e, None);
    if (hack || (windowsMode && !TopWindowOf(e.xkey.window))) return true;
    if (!imOpened) OpenInputMethod();
    XIC ic = IcOf(e.xkey.window);
    if (ic && ic != focusIc) {
        if (focusIc) XUnsetICFocus(focusIc);
        XSetICFocus(ic);
        focusIc = ic;
    }
    if (XFilterEvent(&e, None)) {
        // A dead key, or a key of a compose sequence: its text comes later,
        // as an event of its own, but the key went down now (a dead key
        // ends a saver as any key does).
        if (e.xkey.keycode != 0) {
            taken[takenNext++ % taken.size()] = TakenKey{e.type, e.xkey.keycode, e.xkey.time};
            PostKeyCode(e.xkey, e.type == KeyPress, true);
        }
        return true;
    }
    KeyEventToInput(e.xkey, e.type == KeyPress, ic);
    return true;
}

// The saver's window has its context; in windows mode each window gets
// one at its first key.
XIC Impl::IcOf(::Window w) {
    if (!windowsMode) return xic;
    if (!xim) return nullptr;
    for (auto& [window, ic] : ics)
        if (window == w) return ic;
    XIC ic = XCreateIC(xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, w, XNFocusWindow, w,
                       nullptr);
    if (ic) ics.emplace_back(w, ic);
    return ic;
}

void Impl::DropIcOf(::Window w) {
    for (size_t i = 0; i < ics.size(); ++i)
        if (ics[i].first == w) {
            if (ics[i].second == focusIc) focusIc = nullptr;
            XDestroyIC(ics[i].second);
            ics.erase(ics.begin() + long(i));
            return;
        }
}

// The layout's keys in keyboard group `group`: each key's place and its
// first two levels, whence its virtual key.
void Impl::ReadLayout(int group) {
    layoutGroup = group;
    layout.Clear();
    int minKey = 8, maxKey = 255;
    XDisplayKeycodes(dpy, &minKey, &maxKey);
    XkbDescPtr kb = XkbGetMap(dpy, 0, XkbUseCoreKbd);
    const bool named = kb && XkbGetNames(dpy, XkbKeyNamesMask, kb) == Success && kb->names && kb->names->keys;
    for (int kc = std::max(minKey, 0); kc <= std::min(maxKey, 255); ++kc) {
        KeySym plain = XkbKeycodeToKeysym(dpy, KeyCode(kc), group, 0);
        KeySym shifted = XkbKeycodeToKeysym(dpy, KeyCode(kc), group, 1);
        if (plain == NoSymbol && group != 0) {
            // A key the group leaves out keeps the first group's.
            plain = XkbKeycodeToKeysym(dpy, KeyCode(kc), 0, 0);
            shifted = XkbKeycodeToKeysym(dpy, KeyCode(kc), 0, 1);
        }
        std::string_view place;
        if (named && kc >= kb->min_key_code && kc <= kb->max_key_code)
            place = std::string_view(kb->names->keys[kc].name, strnlen(kb->names->keys[kc].name, XkbKeyNameLength));
        layout.Add(unsigned(kc), place, plain, shifted);
    }
    if (kb) XkbFreeKeyboard(kb, 0, True);
    layout.Finish();
}

WORD Impl::CodeOfKey(const XKeyEvent& k) {
    int group = XkbGroupForCoreState(k.state);
    if (group != layoutGroup) ReadLayout(group);
    return layout.VirtualKey(k.keycode);
}

// A key's WM_KEYDOWN or WM_KEYUP: the layout's code as the key goes down,
// the same code as it comes up.  A key that types but has no code of its own
// still goes down (VK_OEM_8), so that it ends a saver and reaches a prompt.
void Impl::PostKeyCode(const XKeyEvent& k, bool down, bool types) {
    if (k.keycode == 0 || k.keycode >= downVk.size()) return;
    WORD vk;
    if (down) {
        vk = CodeOfKey(k);
        if (!vk && types) vk = VK_OEM_8;
        downVk[k.keycode] = vk;
    } else {
        vk = downVk[k.keycode] ? downVk[k.keycode] : CodeOfKey(k);
        downVk[k.keycode] = 0;
    }
    if (!vk) return;
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.vk = vk;
    e.alt = (k.state & Mod1Mask) != 0;
    events.push_back(e);
}

// True when the input method took this key before (its code went out then)
// and gives it back now; it is forgotten then.
bool Impl::ForgetTakenKey(const XKeyEvent& k) {
    for (TakenKey& t : taken)
        if (t.keycode == k.keycode && t.type == k.type && t.time == k.time) {
            t = TakenKey{};
            return true;
        }
    return false;
}

// A key the input method left to us, or the text it composed (keycode 0):
// the key's code, then its characters in Windows-1252, and a refusal (a
// beep) for each character that has no byte there.
void Impl::KeyEventToInput(XKeyEvent& k, bool down, XIC ic) {
    const bool givenBack = k.keycode != 0 && ForgetTakenKey(k);
    if (!down) {
        if (!givenBack) PostKeyCode(k, false, false);
        return;
    }
    std::string text;
    int refused = 0;
    char buf[64];
    std::string big;
    KeySym ks = 0;
    if (ic) {
        Status st;
        int n = Xutf8LookupString(ic, &k, buf, sizeof buf - 1, &ks, &st);
        const char* got = buf;
        if (st == XBufferOverflow && n > 0) {
            // A long commit of an input method.
            big.resize(size_t(n) + 1);
            n = Xutf8LookupString(ic, &k, big.data(), n, &ks, &st);
            got = big.data();
        }
        if ((st == XLookupChars || st == XLookupBoth) && n > 0)
            text = x11::AnsiFromUtf8(std::string_view(got, size_t(n)), &refused);
    } else {
        XLookupString(&k, buf, sizeof buf - 1, &ks, nullptr);
        uint32_t cp = x11::UnicodeForKeysym(ks);
        int a = x11::AnsiFromUnicode(cp);
        if (a > 0)
            text = std::string(1, char(a));
        else if (cp >= 0x20 && a < 0)
            refused = 1;
    }
    if (k.keycode != 0 && !givenBack) PostKeyCode(k, true, !text.empty() || refused > 0);
    // Return, Tab, Backspace and Escape are characters too, as on Windows.
    if (text.empty() && refused == 0 && k.keycode < downVk.size()) {
        switch (downVk[k.keycode]) {
        case VK_RETURN: text = "\r"; break;
        case VK_TAB: text = "\t"; break;
        case VK_BACK: text = "\b"; break;
        case VK_ESCAPE: text = "\x1B"; break;
        default: break;
        }
    }
    const bool alt = (k.state & Mod1Mask) != 0;
    for (char c : text) {
        InputEvent ch;
        ch.type = InputEvent::Type::Char;
        ch.ch = c;
        ch.alt = alt;
        events.push_back(ch);
    }
    for (int i = 0; i < refused; ++i) {
        InputEvent no;
        no.type = InputEvent::Type::Char;
        no.refused = true;
        events.push_back(no);
    }
}

}  // namespace nubo
