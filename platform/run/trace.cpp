// The step trace.

#include "platform/run/trace.h"

#include <utility>

namespace nubo {

// Joins debug text into whole lines, then sorts each: a step is counted, written if there is a
// trace file, and reported through onStep_; other lines go to onOther_ if set.
StepTrace::StepTrace(std::FILE* out, std::function<void()> onStep, std::function<void(std::string_view)> onOther)
    : out_(out), onStep_(std::move(onStep)), onOther_(std::move(onOther)) {}

bool StepTrace::IsStepLine(std::string_view line) {
    int fields = 0;
    size_t i = 0;
    while (i < line.size()) {
        if (fields > 0) {
            if (line[i] != ' ') return false;
            ++i;
        }
        if (i < line.size() && line[i] == '-') ++i;
        size_t digits = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i, ++digits;
        // A trailing blank also ends here: "1 2 " finds no digits after its last blank.
        if (digits == 0 || digits > 11) return false;
        ++fields;
    }
    return fields == 10;
}

void StepTrace::Feed(const char* text) {
    if (!text) return;
    partial_ += text;
    size_t start = 0;
    for (size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1) {
        // A view into partial_, valid for onOther_ only during the call.
        std::string_view line(partial_.data() + start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (IsStepLine(line)) {
            ++steps_;
            if (out_) {
                std::fwrite(line.data(), 1, line.size(), out_);
                std::fputc('\n', out_);
            }
            if (onStep_) onStep_();
        } else if (onOther_) {
            onOther_(line);
        }
    }
    // Keeps the unfinished tail: "1 2\n3 4" leaves "3 4" for the next call to complete.
    partial_.erase(0, start);
}

}  // namespace nubo
