/*
 * profile.cpp -- writing an integer setting to a private profile file.
 */
#include <windows.h>

#include "util/profile.h"

/*
 * Settings are stored as unsigned decimal text: no sign, no padding, at
 * most five digits.  The profile write's own result is the result.
 */
BOOL FAR PASCAL UTL_WRITEPRIVATEPROFILEINT(LPCSTR lpSection, LPCSTR lpKey, WORD wValue, LPCSTR lpFile)
{
    char szBuf[12];

    wsprintf(szBuf, "%u", wValue);
    return WritePrivateProfileString(lpSection, lpKey, szBuf, lpFile);
}
