// Small stand-ins for the platform's BUTTON, STATIC and EDIT classes, for
// the dialog tests: they answer the dialog manager the standard way
// (WM_GETDLGCODE, BM_SETSTYLE, BM_CLICK, BM_SETCHECK, EM_LIMITTEXT,
// EN_CHANGE, STM_SETICON) and draw nothing of note.
//
// RegisterStandInControls registers each class under the given prefix
// ("" gives BUTTON, STATIC, EDIT) only where no class of that name exists,
// so once the platform registers its own controls the saver's dialogs run on
// those; it returns how many it registered.
#pragma once

#include <string>

#include <windows.h>

namespace dlgtest {

int RegisterStandInControls(const std::string& prefix = "");

}  // namespace dlgtest
