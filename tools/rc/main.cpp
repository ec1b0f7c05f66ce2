// nubo_rc: compiles a resource script and a module definition into C++.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/rc/rc.h"

namespace {

// Printed to stdout with exit code 0 when help is asked for, and to stderr with exit code 2 for
// most command-line mistakes.
const char kUsage[] =
    "usage: nubo_rc [options] SCRIPT.rc\n"
    "  -I DIR                  look for included and named files in DIR too\n"
    "  --def FILE              the module definition (name, description, exports)\n"
    "  --declarations HEADER   a header declaring the exported functions (repeatable)\n"
    "  --variable NAME         the module image's name in namespace nubo (default g_module)\n"
    "  --resources FILE        write the resources and the image without exports\n"
    "  --exports FILE          write the export table and the full image\n"
    "  --depfile FILE          write the files the output depends on, for make or ninja\n";

// An empty string is refused before s[0] is looked at. The casts matter because the ctype
// functions are undefined for negative char values.
bool IsIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Writes beside the target and renames, so a failed run never leaves half a
// source for the next build to compile.
bool WriteFile(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the test flushes the buffer, so a write that fails late, such as on a
        // full disk, still shows in the stream's state.
        out.close();
        if (!out) {
            std::cerr << "nubo_rc: cannot write " << tmp << "\n";
            return false;
        }
    }
    std::error_code ec;
    // The temporary file sits in the target's own directory, so the rename stays within one
    // directory. The error_code form reports failure through ec instead of throwing, which matters
    // because main catches rc::Error.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::cerr << "nubo_rc: cannot write " << path << ": " << ec.message() << "\n";
        return false;
    }
    return true;
}

// Tidies "a/../b" by text alone, without following symbolic links. If the current directory can't
// be had, the path comes back as it was given.
std::string Absolute(const std::string& p) {
    std::error_code ec;
    auto a = std::filesystem::absolute(p, ec);
    return ec ? p : a.lexically_normal().string();
}

}  // namespace

// The options, then the script, the definition and the outputs in turn;
// each step stops the run with its own message.
int main(int argc, char** argv) {
    rc::Options options;
    std::string script, defPath, variable = "g_module", resourcesOut, exportsOut, depfileOut;
    std::vector<std::string> declarations;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i onto it, so the loop's own step then passes over it.
        // The argument is taken as it stands, even if it starts with a dash.
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "nubo_rc: " << name << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "-I") {
            options.includeDirs.push_back(value("-I"));
        } else if (a.rfind("-I", 0) == 0 && a.size() > 2) {
            // The joined form: "-Iinc" adds "inc". A bare "-I" was caught by the branch above.
            options.includeDirs.push_back(a.substr(2));
        } else if (a == "--def") {
            defPath = value("--def");
        } else if (a == "--declarations") {
            declarations.push_back(value("--declarations"));
        } else if (a == "--variable") {
            variable = value("--variable");
        } else if (a == "--resources") {
            resourcesOut = value("--resources");
        } else if (a == "--exports") {
            exportsOut = value("--exports");
        } else if (a == "--depfile") {
            depfileOut = value("--depfile");
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "nubo_rc: unknown option " << a << "\n" << kUsage;
            return 2;
        } else if (script.empty()) {
            script = a;
        } else {
            std::cerr << "nubo_rc: more than one script given\n" << kUsage;
            return 2;
        }
    }
    if (script.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    if (!IsIdentifier(variable)) {
        std::cerr << "nubo_rc: --variable " << variable << " is not a C++ name\n";
        return 2;
    }

    // From here on, failures end with exit code 1; code 2 is kept for a bad command line.
    try {
        rc::DiskFiles disk;
        // options keeps a pointer to this local object, so the options must not be used for
        // reading once the try block has ended.
        options.files = &disk;
        rc::Script compiled = rc::CompileScript(script, options);

        rc::ModuleDefinition def;
        // Collects what the depfile will list: the script's own dependencies first, then the
        // definition and the declaration headers as they are read.
        std::vector<std::string> inputs = compiled.dependencies;
        if (!defPath.empty()) {
            std::string why;
            auto text = disk.Read(defPath, &why);
            if (!text) throw rc::Error(defPath, 0, "cannot open: " + why);
            def = rc::ParseModuleDefinition(defPath, *text);
            inputs.push_back(defPath);
        }
        // The test is on the name, not on the path, so a definition without a NAME statement gets
        // the fallback too: "res/nubo.rc" gives NUBO.
        if (def.name.empty()) {
            // Without a definition the module is named after its script.
            std::string stem = std::filesystem::path(script).stem().string();
            for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            def.name = stem;
        }
        std::vector<std::string> declared, includes;
        std::string declaredIn;
        for (const std::string& h : declarations) {
            std::string why;
            auto text = disk.Read(h, &why);
            if (!text) throw rc::Error(h, 0, "cannot open: " + why);
            for (std::string& n : rc::DeclaredFunctions(*text)) declared.push_back(std::move(n));
            // Joined as "a.h, b.h" for error messages. ResolveExports also reads it as the sign
            // that headers were given, even if they declare nothing.
            declaredIn += (declaredIn.empty() ? "" : ", ") + h;
            includes.push_back(Absolute(h));
            inputs.push_back(h);
        }
        // Runs before the first output is written, so an export that can't be matched stops the
        // run with the old outputs untouched.
        rc::ResolveExports(def, declared, declaredIn);

        // An output without a path is skipped, and the first failed write ends the run, so the
        // depfile comes last and is written after the sources it speaks for.
        if (!resourcesOut.empty() && !WriteFile(resourcesOut, rc::EmitResources(compiled, def, variable, script)))
            return 1;
        if (!exportsOut.empty() && !WriteFile(exportsOut, rc::EmitExports(compiled, def, variable, includes, script)))
            return 1;
        if (!depfileOut.empty()) {
            // The depfile has one target: the resources file if it was asked for, otherwise the
            // exports file.
            std::string target = !resourcesOut.empty() ? resourcesOut : exportsOut;
            for (std::string& f : inputs) f = Absolute(f);
            if (!WriteFile(depfileOut, rc::EmitDepfile(Absolute(target), inputs))) return 1;
        }
    } catch (const rc::Error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
