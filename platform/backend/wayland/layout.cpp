// The saver's screen over the outputs.

#include "platform/backend/wayland/layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace nubo::wl {

Span SpanOf(const std::vector<Place>& places, int n) {
    Span s;
    if (places.empty() || n < 1) return s;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const Place& p : places) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x + std::max(p.w, 1));
        y1 = std::max(y1, p.y + std::max(p.h, 1));
    }
    s.x0 = x0;
    s.y0 = y0;
    s.cx = int((int64_t(x1) - x0 + n - 1) / n);
    s.cy = int((int64_t(y1) - y0 + n - 1) / n);
    return s;
}

void BufferSize(int w, int h, int scale120, int* bw, int* bh) {
    if (scale120 < 1) scale120 = 120;
    // Rounded half away from zero, as compositors size fractional buffers.
    *bw = std::max(1, int((int64_t(w) * scale120 + 60) / 120));
    *bh = std::max(1, int((int64_t(h) * scale120 + 60) / 120));
}

Mapping::Mapping(Place place, int bw, int bh, int n, int cx, int cy, int viewW, int viewH)
    : p_(place), bw_(std::max(bw, 1)), bh_(std::max(bh, 1)), n_(std::max(n, 1)), cx_(cx), cy_(cy) {
    p_.w = std::max(p_.w, 1);
    p_.h = std::max(p_.h, 1);
    vw_ = viewW > 0 ? viewW : p_.w;
    vh_ = viewH > 0 ? viewH : p_.h;
}

// Buffer pixel b begins at logical at + b * len / blen, inside saver pixel
// floor(that / n).  The first b at or past saver pixel s is the ceiling of
// (s * n - at) * blen / len.
int Mapping::Edge(int s, int at, int len, int blen) const {
    int64_t num = (int64_t(s) * n_ - at) * blen;
    if (num <= 0) return 0;
    int64_t e = (num + len - 1) / len;
    return int(std::min<int64_t>(e, blen));
}

int Mapping::Saver(int b, int at, int len, int blen, int limit) const {
    int64_t num = int64_t(at) * blen + int64_t(b) * len;
    int64_t s = num >= 0 ? num / (int64_t(blen) * n_) : -1;
    return int(std::clamp<int64_t>(s, 0, std::max(limit - 1, 0)));
}

// A place shown stretched: surface coordinates to the place's, in
// proportion (exactly the same where the sizes agree).
int Mapping::SaverXAt(double sx) const {
    if (vw_ != p_.w) sx = sx * p_.w / vw_;
    return std::clamp(int(std::floor((p_.x + sx) / n_)), 0, std::max(cx_ - 1, 0));
}

int Mapping::SaverYAt(double sy) const {
    if (vh_ != p_.h) sy = sy * p_.h / vh_;
    return std::clamp(int(std::floor((p_.y + sy) / n_)), 0, std::max(cy_ - 1, 0));
}

}  // namespace nubo::wl
