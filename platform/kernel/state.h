// The kernel's process state, in one record, for the kernel's own files.
//
// Two parts.  RunState is what one run of a program sets or leaves behind
// (settings, armed failures, warnings said, the rand seed, the debug
// channels' sites that have spoken and where their lines and
// OutputDebugString's go); KernelReset makes it afresh.  LastingState
// outlives every reset: the objects a program made and must free itself,
// because a reset that forgot them would leak what they own and hide the
// leak from the checks that count them after PlatformStop; and NUBO_DEBUG as
// read once, at the channels' first use, which a reset goes back to.
// Nothing else in the kernel holds process state, save the clock's start
// (clock.cpp), which is the process's own and never changes.
//
// The record is never destroyed (state.cpp): a debug channel may still speak,
// and a handle may still be freed, while the process exits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "platform/kernel/fifo.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/warn.h"

namespace nubo::kernel {

// An armed failure of one service (fail.cpp).
struct FailArm {
    int nth = 0;
    int count = 0;
    int calls = 0;
};

// The debug channels (debug_channel.cpp) within one run.
struct DebugChannelRun {
    std::optional<unsigned> on;  // channels on, one bit each, as a test set them; empty: as NUBO_DEBUG said
    std::set<std::pair<std::string, unsigned>> spoken;  // the sites that spoke: file and line, or site name and 0
    std::function<void(const char*)> sink;              // a test's; empty: standard error
};

// A value laid over the profile files (profile_file.cpp), its names trimmed.
struct ProfileOverlay {
    std::string section, key, value;
};

struct RunState {
    std::function<DWORD()> tickSource;                                    // clock.cpp; empty: the process clock
    std::map<std::string, FailArm, std::less<>> failArms;                 // fail.cpp, by service name
    std::array<bool, static_cast<std::size_t>(Warning::Count)> warned{};  // warn.cpp
    uint32_t randState = 1;                            // crt.cpp; the runtime starts as if srand(1) had been called
    int profileLockWaitMs = 3000;                      // profile_file.cpp
    bool profileLockWaitSpent = false;                 // profile_file.cpp: a wait ran out, none has been had since
    std::vector<ProfileOverlay> profileOverlays;       // profile_file.cpp, in the order laid
    DebugChannelRun debug;                             // debug_channel.cpp
    std::function<void(const char*)> outputDebugSink;  // debug.cpp, OutputDebugString's; empty: nowhere
};

// One slot of the handle table (handles.cpp).
struct HandleSlot {
    Kind kind = Kind::None;
    bool permanent = false;
    std::unique_ptr<Object> obj;
};

// Made without allocating, so that it can be made when memory has run out;
// its first slots come with the first handle.
struct HandleTable {
    std::vector<HandleSlot> slots;  // slot 0 is the null handle
    Fifo<uint16_t> freeList;
    std::array<std::size_t, static_cast<std::size_t>(Kind::Count)> live{};
};

// The program's open files (files.cpp).
struct FileTable {
    std::vector<int> fds;  // slot -> descriptor, -1 when free
    Fifo<int> freeSlots;   // allocates nothing until a file is closed
    int open = 0;
};

struct LastingState {
    // Shared by every layer: GDI, the window system and the kernel keep their
    // objects here, stock objects for the whole process.
    HandleTable handles;
    FileTable files;
    std::vector<HINSTANCE> modules;                // module.cpp; registered instances, oldest first
    std::map<FARPROC, std::size_t> procInstances;  // module.cpp; live procedure instances by procedure
    // debug_channel.cpp: the channels NUBO_DEBUG names, read once (empty
    // until the first use); the process's own setting, so a reset keeps it.
    std::optional<unsigned> debugFromEnvironment;
    // fail.cpp: NUBO_FAIL_NTH and NUBO_FAIL_COUNT, read once at the first
    // failable call, and the failable calls of every service counted since.
    struct FailEverywhere {
        bool read = false;
        long nth = 0;        // the call of any service that fails; 0: none
        bool count = false;  // say the count at exit
        long calls = 0;
        std::string failed;  // the service whose call failed
    } failEverywhere;
};

struct State {
    RunState run;
    LastingState lasting;
};

// The one record, made on first use and never destroyed.
State& ProcessState();

}  // namespace nubo::kernel
