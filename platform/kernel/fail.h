// Failure injection: tests make the Nth call of a named service fail, so that
// every failure path of the program runs on the real code.
//
// Services call FailHere("GlobalAlloc") at entry and fail the documented way
// when it returns true.  Counting starts when a failure is armed.
//
// The whole program can be swept from outside as well, through two variables
// read once, at the first failable call:
//   NUBO_FAIL_NTH=N    the Nth failable call of any service fails (once)
//   NUBO_FAIL_COUNT=1  at exit, "nubo: C failable calls" on standard error,
//                      and with NUBO_FAIL_NTH which service's call failed
// A run with NUBO_FAIL_COUNT=1 and no NUBO_FAIL_NTH says how many points a
// sweep of it has.  Both outlive every reset: they belong to the process.
#pragma once

namespace nubo {

// The nth call (1 = the next one) of service fails; with count > 1, that many
// calls in a row from the nth fail; count < 0 fails every call from the nth on.
void FailNth(const char* service, int nth, int count = 1);

// Disarms every service.
void FailReset();

// True when this call of service is to fail.  Counts calls while armed.
bool FailHere(const char* service);

// The same for a failure that Windows itself never has in the program's use
// of the service, but whose handling a test may still want to see: only an
// armed service fails here, and a sweep of the whole program passes it by.
bool FailHereWhenArmed(const char* service);

// Calls of service seen since it was armed (0 when it is not armed).
int FailCalls(const char* service);

}  // namespace nubo
