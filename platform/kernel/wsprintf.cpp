// wsprintf and wvsprintf with the rules of 16-bit Windows.
//
// A conversion is %[-][#][0][width][.precision][l|h]type with type one of
// c d i u x X s.  Without 'l' a number is a 16-bit int, as it was for a Win16
// caller: the argument (an int after promotion) is cut to its low 16 bits, so
// %u of -1 gives 65535 and %d of 40000 gives -25536.  With 'l' it is a 32-bit
// LONG or DWORD.  Precision limits %s and gives numbers a minimum of digits.
// There is no floating point, no '*' and no %p.  The output, its NUL
// included, never exceeds 1024 bytes.
#include <cstdint>

#include <windows.h>

#include "platform/kernel/debug_channel.h"

namespace {

constexpr int kMaxOutput = 1024;  // bytes, the terminating NUL included

class Out {
public:
    explicit Out(LPSTR dst) : dst_(dst) {}
    void Put(char c) {
        if (n_ < kMaxOutput - 1) dst_[n_++] = c;
    }
    void Repeat(char c, int count) {
        for (int i = 0; i < count; ++i) Put(c);
    }
    int Finish() {
        dst_[n_] = '\0';
        return n_;
    }

private:
    LPSTR dst_;
    int n_ = 0;
};

struct Spec {
    bool left = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    bool isLong = false;
};

// Reads a decimal field, saturating well above anything the output can hold.
int ReadNumber(LPCSTR& p) {
    int v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < 100000) v = v * 10 + (*p - '0');
        ++p;
    }
    return v;
}

void PutField(Out& out, const Spec& s, const char* prefix, int prefixLen, const char* body, int bodyLen,
              int minDigits) {
    int zeros = minDigits > bodyLen ? minDigits - bodyLen : 0;
    int len = prefixLen + zeros + bodyLen;
    int pad = s.width > len ? s.width - len : 0;
    // '0' pads between sign/prefix and digits; it does not apply with '-' or
    // with an explicit precision.
    bool zeroPad = s.zero && !s.left && s.precision < 0;
    if (!s.left && !zeroPad) out.Repeat(' ', pad);
    for (int i = 0; i < prefixLen; ++i) out.Put(prefix[i]);
    if (zeroPad) out.Repeat('0', pad);
    out.Repeat('0', zeros);
    for (int i = 0; i < bodyLen; ++i) out.Put(body[i]);
    if (s.left) out.Repeat(' ', pad);
}

void PutNumber(Out& out, const Spec& s, char type, va_list& ap) {
    uint32_t mag = 0;
    bool negative = false;
    if (type == 'd' || type == 'i') {
        int32_t v = s.isLong ? va_arg(ap, int32_t) : static_cast<int16_t>(va_arg(ap, int));
        negative = v < 0;
        mag = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    } else {
        mag = s.isLong ? va_arg(ap, uint32_t) : static_cast<uint16_t>(va_arg(ap, int));
    }
    bool isZero = mag == 0;
    char digits[16];
    int n = 0;
    unsigned base = (type == 'x' || type == 'X') ? 16u : 10u;
    const char* set = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[n++] = set[mag % base];
        mag /= base;
    } while (mag);
    // As in C, a precision of 0 prints nothing for the value 0.
    if (s.precision == 0 && n == 1 && digits[0] == '0') n = 0;
    char body[16];
    for (int i = 0; i < n; ++i) body[i] = digits[n - 1 - i];
    char prefix[2];
    int prefixLen = 0;
    if (negative) prefix[prefixLen++] = '-';
    if (s.alt && base == 16 && !isZero) {  // as in C, 0 gets no 0x
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = type;
    }
    PutField(out, s, prefix, prefixLen, body, n, s.precision);
}

// Reads the flags, width, precision and size of a conversion, p just past
// its '%'; p is left at the type character.
Spec ReadSpec(LPCSTR& p) {
    Spec s;
    for (;; ++p) {
        if (*p == '-')
            s.left = true;
        else if (*p == '#')
            s.alt = true;
        else if (*p == '0')
            s.zero = true;
        else
            break;
    }
    s.width = ReadNumber(p);
    if (*p == '.') {
        ++p;
        s.precision = ReadNumber(p);
    }
    if (*p == 'l') {
        s.isLong = true;
        ++p;
    } else if (*p == 'h') {
        ++p;
    }
    return s;
}

// False for a conversion this wvsprintf does not know (its character is
// printed, as %% prints '%').
bool PutConversion(Out& out, const Spec& s, char type, va_list& ap) {
    switch (type) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X': PutNumber(out, s, type, ap); break;
    case 'c': {
        char c = static_cast<char>(va_arg(ap, int));
        Spec cs = s;
        cs.precision = -1;
        PutField(out, cs, nullptr, 0, &c, 1, 0);
        break;
    }
    case 's': {
        LPCSTR str = va_arg(ap, LPCSTR);
        if (!str) str = "(null)";
        int len = 0;
        while (str[len] && (s.precision < 0 || len < s.precision) && len < kMaxOutput) ++len;
        Spec ss = s;
        ss.precision = -1;
        PutField(out, ss, nullptr, 0, str, len, 0);
        break;
    }
    default:
        // %% and any unknown conversion print the character itself.
        out.Put(type);
        return type == '%';
    }
    return true;
}

}  // namespace

int WINAPI wvsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, va_list lpvArgList) {
    if (!lpszOutput) return 0;
    Out out(lpszOutput);
    if (!lpszFormat) return out.Finish();
    va_list ap;
    va_copy(ap, lpvArgList);
    for (LPCSTR p = lpszFormat; *p;) {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        ++p;
        Spec s = ReadSpec(p);
        char type = *p;
        if (type == '\0') break;  // a lone '%' at the end prints nothing
        ++p;
        if (!PutConversion(out, s, type, ap))
            NUBO_FIXME(kernel, "conversion %%%c is not implemented: the character is printed", type);
    }
    va_end(ap);
    return out.Finish();
}

int CDECL wsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, ...) {
    va_list ap;
    va_start(ap, lpszFormat);
    int n = wvsprintf(lpszOutput, lpszFormat, ap);
    va_end(ap);
    return n;
}
