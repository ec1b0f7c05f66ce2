// The seat: the pointer and its cursor, the keyboard and where its focus is.

#include "platform/backend/wayland/impl.h"

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace nubo {

namespace {

using Impl = WaylandBackend::Impl;

// The sync reply comes after every event the compositor sent before it, so a keyboard enter caused
// by the earlier commit has already set keyboardOn here. keyboardCheck must be cleared before
// SayKeyboardFocus, which stays silent while a check is pending.
void KeyboardCheckDone(void* data, wl_callback* cb, uint32_t) {
    auto* d = static_cast<Impl*>(data);
    wl_callback_destroy(cb);
    if (d->keyboardCheck == cb) d->keyboardCheck = nullptr;
    d->SayKeyboardFocus();
}
const wl_callback_listener kKeyboardCheckListener = {KeyboardCheckDone};

// The pointer.
void PointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    auto* d = static_cast<Impl*>(data);
    // Kept for SetPointerCursor: wl_pointer_set_cursor is honoured only with the serial of the
    // latest enter, so this is stored before that call.
    d->enterSerial = serial;
    d->pointerOver = d->SurfaceOf(surface);
    d->SetPointerCursor();
    d->NotePointerAt(d->pointerOver, sx, sy, true);
}
// Only the surface is forgotten. curX, curY and havePos stay, so a button event that still arrives
// is reported at the last known position.
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) { static_cast<Impl*>(data)->pointerOver = nullptr; }
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    auto* d = static_cast<Impl*>(data);
    d->NotePointerAt(d->pointerOver, sx, sy, true);
}
void PointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
    auto* d = static_cast<Impl*>(data);
    int b = button == BTN_LEFT ? 0 : button == BTN_RIGHT ? 1 : button == BTN_MIDDLE ? 2 : -1;
    if (b < 0 || !d->started || !d->havePos) return;  // others are no buttons Windows 3.1 knew
    const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (b == 0) {
        d->leftDown = down;
        if (down) {
            d->pressSerial = serial;
            // A new press clears the mark, so one left from an earlier press cannot swallow this
            // press's own release.
            d->dropRelease = false;
        } else if (d->dropRelease) {
            d->dropRelease = false;  // BeginMove reported it
            return;
        }
    }
    InputEvent e;
    e.type = state == WL_POINTER_BUTTON_STATE_PRESSED ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
    e.button = b;
    e.x = d->curX;
    e.y = d->curY;
    d->events.push_back(e);
}
// The handlers from here to PointerAxis120 do nothing, but libwayland aborts on an event whose
// listener entry is null, so each needs a function.
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void PointerAxis120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {PointerEnter,        PointerLeave,  PointerMotion,     PointerButton,
                                              PointerAxis,         PointerFrame,  PointerAxisSource, PointerAxisStop,
                                              PointerAxisDiscrete, PointerAxis120};

// The keyboard.
void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    // The descriptor is ours with every keymap event, whatever the format: SetKeymapFd closes it,
    // and the other branch must do so itself or it leaks.
    auto* d = static_cast<Impl*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
        d->kb.SetKeymapFd(fd, size);
    else
        close(fd);
}
void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    auto* d = static_cast<Impl*>(data);
    Impl::Surface* s = d->SurfaceOf(surface);
    // Set before SayKeyboardFocus, which reads it through SaverHasKeyboard. A window of ours
    // taking the focus counts as the keyboard being elsewhere.
    d->keyboardOn = s;
    if (s && s->window) {
        InputEvent e;
        e.type = InputEvent::Type::WindowActivated;
        e.window = s->id;
        d->events.push_back(e);
    }
    d->SayKeyboardFocus();
}
void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    auto* d = static_cast<Impl*>(data);
    d->keyboardOn = nullptr;
    // The client makes the repeats itself, so a key held as the focus leaves would go on typing
    // without this.
    d->kb.StopRepeat();
    d->SayKeyboardFocus();
}
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    auto* d = static_cast<Impl*>(data);
    // Keys before the start are dropped, while keymap, modifiers and repeat settings are taken at
    // any time, so the first key translated finds them current.
    if (!d->started) return;
    // Timed by our own monotonic clock, as the event's time has no defined base. Cut to 32 bits,
    // the milliseconds wrap after about 49.7 days.
    d->kb.TranslateKey(key, state == WL_KEYBOARD_KEY_STATE_PRESSED, uint32_t(Impl::MonotonicMs()), &d->events);
}
void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                       uint32_t group) {
    static_cast<Impl*>(data)->kb.SetModifiers(depressed, latched, locked, group);
}
void KeyboardRepeat(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
    static_cast<Impl*>(data)->kb.SetRepeatInfo(rate, delay);
}
const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

// Each event carries the whole set of capabilities, not a change, so every bit is compared with
// the object held: a repeated event neither makes a second pointer or keyboard nor releases one
// twice.
void SeatCapabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* d = static_cast<Impl*>(data);
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !d->pointer) {
        d->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(d->pointer, &kPointerListener, d);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && d->pointer) {
        wl_pointer_release(d->pointer);
        d->pointer = nullptr;
        d->pointerOver = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !d->keyboard) {
        d->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(d->keyboard, &kKeyboardListener, d);
        // A keyboard plugged in while the saver shows: is its focus ours?
        if (d->keyboardChecked) d->AskKeyboardCheck();
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && d->keyboard) {
        wl_keyboard_release(d->keyboard);
        d->keyboard = nullptr;
        // No leave event follows for a released keyboard, so its focus and repeat are ended here
        // by hand.
        d->keyboardOn = nullptr;
        d->kb.StopRepeat();
    }
}
void SeatName(void*, wl_seat*, const char*) {}

}  // namespace

namespace wl {

const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

}  // namespace wl

// Keys reach the saver alone while one of its surfaces has the keyboard
// focus.  Without a keyboard nothing can be typed anywhere.  Windows mode
// shares the desktop's keyboard as any program does.
bool Impl::SaverHasKeyboard() const { return windowsMode || !keyboard || (keyboardOn && !keyboardOn->window); }

// One check at a time. CommitDrawing asks right after the first commits, so the reply is ordered
// behind the compositor's handling of them.
void Impl::AskKeyboardCheck() {
    if (keyboardCheck) return;
    keyboardCheck = wl_display_sync(dpy);
    wl_callback_add_listener(keyboardCheck, &kKeyboardCheckListener, this);
}

// Said once each time the keyboard goes elsewhere and once when it comes
// back, from the first check on (before it the focus is not decided yet).
void Impl::SayKeyboardFocus() {
    if (windowsMode || !keyboardChecked || keyboardCheck || gone || lost) return;
    const bool held = SaverHasKeyboard();
    // keyboardElsewhereSaid holds what was last said. Held with nothing said: true == !false,
    // return. Focus lost: false == !false fails, so it is said and the flag set. Lost still: false
    // == !true, return.
    if (held == !keyboardElsewhereSaid) return;
    keyboardElsewhereSaid = !held;
    if (held)
        std::fprintf(stderr, "nubo: the saver has the keyboard\n");
    else
        std::fprintf(stderr, "nubo: another client has the keyboard; no password prompt until the saver has it\n");
}

// The surface's mapping turns logical coordinates into saver pixels: at 2 logical pixels a saver
// pixel, a place at x 100 and sx 10.5 give floor(110.5 / 2) = 55.
void Impl::NotePointerAt(Surface* s, wl_fixed_t sx, wl_fixed_t sy, bool move) {
    if (!s) return;
    curX = s->map.SaverXAt(wl_fixed_to_double(sx));
    curY = s->map.SaverYAt(wl_fixed_to_double(sy));
    if (s->window) {
        // A window's mapping counts from the window's own corner; its rectangle moves the result
        // onto the saver's screen, the reverse of what DrawScreen subtracts.
        curX += s->rc.left;
        curY += s->rc.top;
    }
    // Noted even before the start, so a click right after it has a position without any motion
    // first.
    havePos = true;
    if (!move || !started) return;
    InputEvent e;
    e.type = InputEvent::Type::MouseMove;
    e.x = curX;
    e.y = curY;
    events.push_back(e);
}

// Hidden over our surfaces, or the theme's arrow where the program shows the
// cursor.
void Impl::SetPointerCursor() {
    if (!pointer || !pointerOver) return;
    if (cursorVisible && !cursorSurface && shm) {
        const char* size = std::getenv("XCURSOR_SIZE");
        // Unset, zero, negative or non-numeric sizes all fall back to 24.
        int px = size && std::atoi(size) > 0 ? std::atoi(size) : 24;
        cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), px, shm);
        wl_cursor* c = cursorTheme ? wl_cursor_theme_get_cursor(cursorTheme, "left_ptr") : nullptr;
        if (!c && cursorTheme) c = wl_cursor_theme_get_cursor(cursorTheme, "default");
        // Only the first image is used, so an animated cursor stands still. The buffer belongs to
        // the theme, which must outlive its use and is the one to destroy it.
        wl_buffer* buf = c && c->image_count > 0 ? wl_cursor_image_get_buffer(c->images[0]) : nullptr;
        if (buf) {
            cursorSurface = wl_compositor_create_surface(compositor);
            wl_surface_attach(cursorSurface, buf, 0, 0);
            wl_surface_damage(cursorSurface, 0, 0, INT32_MAX, INT32_MAX);
            wl_surface_commit(cursorSurface);
            hotX = int(c->images[0]->hotspot_x);
            hotY = int(c->images[0]->hotspot_y);
        }
    }
    // A null surface hides the pointer; this is also the outcome when the cursor is wanted but no
    // theme image was found.
    if (cursorVisible && cursorSurface)
        wl_pointer_set_cursor(pointer, enterSerial, cursorSurface, hotX, hotY);
    else
        wl_pointer_set_cursor(pointer, enterSerial, nullptr, 0, 0);
}

}  // namespace nubo
