// nubo_rc: the resource compiler.  It reads a resource script (.rc) and a
// module definition (.def) and writes C++ sources holding the module image
// that the platform's kernel serves (platform/kernel/module.h).
//
// The compiler is split into a core library (this interface) and a small
// command-line program, so that tests can compile scripts from memory.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

// A compile error; what() reads "file:line: message".
class Error : public std::runtime_error {
public:
    Error(const std::string& file, int line, const std::string& message);
    const std::string file;
    const int line;
    const std::string message;
};

// Where the compiler reads files from: the disk, or memory in tests.
class FileSource {
public:
    virtual ~FileSource() = default;
    // The bytes of a file, or nothing when it cannot be read (then *why tells
    // the reason when given).
    virtual std::optional<std::string> Read(const std::string& path, std::string* why) = 0;
};

class DiskFiles : public FileSource {
public:
    std::optional<std::string> Read(const std::string& path, std::string* why) override;
};

class MemoryFiles : public FileSource {
public:
    std::map<std::string, std::string> files;
    std::optional<std::string> Read(const std::string& path, std::string* why) override;
};

// A resource name or type: a 16-bit number, or an upper-case string.
struct ResName {
    bool numeric = true;
    uint16_t id = 0;
    std::string text;

    static ResName Number(uint16_t n) { return ResName{true, n, {}}; }
    static ResName Text(std::string s);  // stored in upper case
    bool operator==(const ResName& o) const { return numeric == o.numeric && (numeric ? id == o.id : text == o.text); }
    std::string Describe() const;  // 300 or "DIB"
};

// Numbered resource types, as in windows.h.
enum : uint16_t {
    kRtIcon = 3,
    kRtBitmap = 2,
    kRtDialog = 5,
    kRtString = 6,
    kRtGroupIcon = 14,
};

struct Resource {
    ResName type;
    ResName name;
    std::vector<uint8_t> data;
    std::string where;  // "file:line" of the statement that made it
};

struct Options {
    std::vector<std::string> includeDirs;  // searched after the including file's folder
    FileSource* files = nullptr;           // defaults to the disk
};

struct Script {
    std::vector<Resource> resources;
    std::vector<std::string> dependencies;  // every file read, the script first
};

// Compiles the resource script at path.  Throws Error.
Script CompileScript(const std::string& path, const Options& options);

// ---- module definition ----

struct Export {
    std::string name;      // export name, as written
    std::string internal;  // C++ function, once resolved (as written before)
    uint16_t ordinal = 0;  // assigned when the definition gives none
    std::string file;      // where the definition names it
    int line = 0;
};

struct ModuleDefinition {
    std::string name;
    std::string description;
    std::string exeType = "WINDOWS";
    uint16_t heapSize = 0;
    uint16_t stackSize = 0;
    std::vector<Export> exports;
};

// Parses a module definition.  Throws Error.
ModuleDefinition ParseModuleDefinition(const std::string& path, const std::string& text);

// Names of the functions a C or C++ header declares at file scope.
std::vector<std::string> DeclaredFunctions(const std::string& text);

// Gives each export the declared function it names: the same name ignoring
// case, as Pascal-convention names are upper case in a Win16 module.  Throws
// Error when none or several match.
void ResolveExports(ModuleDefinition& def, const std::vector<std::string>& declared, const std::string& whereDeclared);

// ---- output ----

// The resources source: the byte arrays, VARIABLE_resources and the image
// VARIABLEResources without exports.
std::string EmitResources(const Script& script, const ModuleDefinition& def, const std::string& variable,
                          const std::string& origin);

// The exports source: the export table and the full image VARIABLE, which
// refers to the arrays of the resources source.
std::string EmitExports(const Script& script, const ModuleDefinition& def, const std::string& variable,
                        const std::vector<std::string>& includes, const std::string& origin);

// A make-style dependency file: target depends on each file.
std::string EmitDepfile(const std::string& target, const std::vector<std::string>& files);

}  // namespace rc
