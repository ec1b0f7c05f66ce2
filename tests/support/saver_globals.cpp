/*
 * Assigns the saver's globals their starting values in place, grouped by the source they belong
 * to. Handles are overwritten with 0 and not closed here, so what they refer to must be released
 * before the call. A global added to the saver needs a line here too, or its value leaks into the
 * next run.
 */
#include "tests/support/saver_globals.h"

#include <initializer_list>

#include "cc/globals.h"
#include "nubo/nubo.h"
#include "scrnsave/scrnsave.h"

#include <windows.h>

namespace nubo::testing {

void ResetSaverGlobals() {
    // cc/globals.cpp
    hMainInstance = 0;
    hMainWindow = 0;
    IsConfigure = FALSE;
    ClearScreen = 0;
    fPasswordProtected = 0;
    idTimer = 0;
    // Clearing the first byte makes each buffer an empty string, whatever its length; the bytes
    // after it stay.
    for (char* sz : {szIsPassword, szIniFile, szScreenSaver, szPassword, szDifferentPW, szChangePW, szBadOldPW,
                     szAppName, szNoHelpMemory, szHelpFile, szName})
        sz[0] = '\0';
    MyHelpMessage = 0;
    fpMessageFilter = nullptr;
    _fnNextMsgFilterHookFunc = 0;
    // cc/saver.cpp
    SetScreenSaverState(nullptr);
    // scrnsave/skeleton.cpp
    lpfnRegisterPenApp = nullptr;
    fCursorRefSet = FALSE;
    ptCursorRef = POINT{};
    fClosePending = FALSE;
    // scrnsave/pwdlg.cpp
    szStoredPW[0] = '\0';
    fHelpStarted = FALSE;
    fInvalidPasswordUp = FALSE;
    fInvalidPasswordDone = FALSE;
    lpfnInvalidPassword = nullptr;
    hOldPassword = hNewPassword = hRetypePassword = hOkButton = 0;
    hOldLabel = hNewLabel = hRetypeLabel = 0;
    // nubo/creature.cpp and nubo/sprite.cpp
    nSquatCount = 0;
    nVertDirection = 0;
    nSkipTicks = 0;
    hStateBlock = 0;
    nTraceStep = 0;
}

}  // namespace nubo::testing
