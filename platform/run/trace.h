// The step trace: the debug strings of the saver, cut into lines.  A line of
// ten integers separated by single blanks is one animation step; it goes to
// the trace file and counts for --steps.  Other debug text is passed on as it
// is, so a stray message is seen and never mistaken for a step.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace nubo {

class StepTrace {
public:
    // out: the trace file or nullptr; onStep: after each step line;
    // onOther: any other whole line (without its line end), may be empty.
    StepTrace(std::FILE* out, std::function<void()> onStep, std::function<void(std::string_view)> onOther = {});

    // One OutputDebugString text; a line may come in several pieces.
    void Feed(const char* text);

    long Steps() const { return steps_; }

    // True for "1 2 3 4 5 6 7 8 9 -1": ten decimal integers, single blanks.
    static bool IsStepLine(std::string_view line);

private:
    std::FILE* out_;
    std::function<void()> onStep_;
    std::function<void(std::string_view)> onOther_;
    std::string partial_;
    long steps_ = 0;
};

}  // namespace nubo
