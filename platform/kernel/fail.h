// Failure injection: tests make the Nth call of a named service fail, so that
// every failure path of the program runs on the real code.
//
// Services call FailHere("GlobalAlloc") at entry and fail the documented way
// when it returns true.  Counting starts when a failure is armed.
#pragma once

namespace nubo {

// The nth call (1 = the next one) of service fails; with count > 1, that many
// calls in a row from the nth fail; count < 0 fails every call from the nth on.
void FailNth(const char* service, int nth, int count = 1);

// Disarms every service.
void FailReset();

// True when this call of service is to fail.  Counts calls while armed.
bool FailHere(const char* service);

// Calls of service seen since it was armed (0 when it is not armed).
int FailCalls(const char* service);

}  // namespace nubo
