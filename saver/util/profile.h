/*
 * profile.h -- writing an integer setting to a private profile file.
 */
#ifndef NUBO_UTIL_PROFILE_H
#define NUBO_UTIL_PROFILE_H

#include <windows.h>

/* C linkage, as the program's functions have: known by its plain name. */
extern "C" BOOL FAR PASCAL UTL_WRITEPRIVATEPROFILEINT(LPCSTR lpSection, LPCSTR lpKey, WORD wValue,
                                                      LPCSTR lpFile);

#endif
