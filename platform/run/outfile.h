// The program's output files (--screenshot, --record, --trace): written whole
// or not at all.
//
// An output goes to a new file beside its target (".NAME.XXXXXX" in the same
// folder), which is renamed over the target once it is whole, so a run that
// fails or is killed never leaves half a file in place of a good earlier one.
// The target is a regular file or a path where nothing is yet; a symbolic
// link to a regular file stands for the file it names (the file is replaced,
// the link kept).  Anything else there (a directory, a device, a link to
// nothing) is refused before anything is written, and nothing the program did
// not make is ever removed.  A new file gets the mode 0666 less the umask; a
// replaced one keeps its mode (and, where the process may, its owner).
//
// A stream output (the trace) may also be a pipe, a terminal or a character
// device such as /dev/null, or a descriptor named under /dev or /proc
// (/dev/stdout): it is then written straight, as it comes.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace nubo {

class OutputFile {
public:
    enum class Kind {
        File,    // a regular file only
        Stream,  // a regular file, or written straight to a pipe, a terminal or a character device
    };

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an output not committed is dropped (Abandon)

    // Whether `path` may be written as an output of this kind; false with a
    // one-line message ("cannot write '...': ...") when not.  Nothing is made.
    static bool Check(const std::string& path, Kind kind, std::string* err);

    // Checks the path and makes the file to write.  False with a message.
    bool Open(const std::string& path, Kind kind, std::string* err);
    bool IsOpen() const { return file_ != nullptr; }
    std::FILE* Stream() const { return file_; }
    // True when written straight to a pipe, a terminal or a device.
    bool Direct() const { return direct_; }
    const std::string& Path() const { return path_; }

    // Flushes and closes the file and puts it in place.  False with a message
    // (and the new file removed) when any of it fails.
    bool Commit(std::string* err);

    // Closes and removes the new file; the target stays as it was.
    void Abandon();

private:
    std::string path_;    // as the user gave it
    std::string target_;  // the file to replace: path_, or where its link points
    std::string temp_;    // the new file, "" when direct_
    std::FILE* file_ = nullptr;
    bool direct_ = false;
};

}  // namespace nubo
