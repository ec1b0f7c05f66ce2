/*
 * password.cpp -- the scrambling of screen-saver passwords.
 *
 * The password is never stored as typed: it is upper-cased and scrambled in
 * place, and a check scrambles the typed text the same way and compares.
 * Every step of the scrambler keeps a character only if it stays printable
 * and harmless in a profile file: no control characters, no space, no '='
 * or brackets, nothing the ANSI set leaves undefined.
 */
#include <windows.h>

#include "scrnsave/scrnsave.h"

/*
 * Mixed into the first character of each pass.  It flips the high bit, so
 * letters, digits and punctuation all land on accepted characters and the
 * mix takes effect; changing it makes every stored password unreadable.
 */
#define PW_MIXCHAR 0x8D

static BOOL IsAcceptedChar(BYTE ch)
{
    if (ch >= 0x21 && ch <= 0x7E)
        return ch != '=' && ch != '[' && ch != ']';
    return ch == 0x91 || ch == 0x92 || ch >= 0xA0;
}

/* One step: take ch XOR the low byte of nMask if the result is accepted. */
BOOL TwiddleBits(LPSTR lpch, int nMask)
{
    BYTE ch = (BYTE)((BYTE)*lpch ^ (BYTE)(nMask & 0xFF));

    if (!IsAcceptedChar(ch))
        return FALSE;
    *lpch = (char)ch;
    return TRUE;
}

void Encrypt(LPSTR lpszText)
{
    int cch = lstrlen(lpszText);
    int i;
    char c;

    if (cch == 0)
        return;

    /* Forward: each character mixed with the one just scrambled before it. */
    for (i = 0; i < cch; i++) {
        c = lpszText[i];
        TwiddleBits(&c, cch);
        if (i == 0) {
            TwiddleBits(&c, PW_MIXCHAR);
        } else {
            TwiddleBits(&c, i);
            TwiddleBits(&c, (BYTE)lpszText[i - 1]);
        }
        lpszText[i] = c;
    }

    if (cch < 2)
        return;

    /* Backward, so the last characters also depend on the first. */
    for (i = cch - 1; i >= 0; i--) {
        c = lpszText[i];
        TwiddleBits(&c, cch);
        if (i == cch - 1) {
            TwiddleBits(&c, PW_MIXCHAR);
        } else {
            TwiddleBits(&c, i);
            TwiddleBits(&c, (BYTE)lpszText[i + 1]);
        }
        lpszText[i] = c;
    }
}

void ConvertString(LPSTR lpszText)
{
    AnsiUpper(lpszText);
    Encrypt(lpszText);
}
