/*
 * Finds Oracle's client library at run time and exposes its entry points as function-pointer
 * fields. Candidates builds the ordered paths; LoadFrom opens them with dlopen until one opens,
 * resolves every entry point with dlsym and checks the major version, raising with the loader's
 * reason and an install hint. Get keeps one library per process, created on first call under a
 * mutex.
 */
#include "db/oracle/OciLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "base/Exception.h"
#include "app/Logger.h"
#include "app/Settings.h"

namespace {

constexpr const char* kLibraryName = "libclntsh.so";
// Instant Client ships only versioned names unless the "devel" package adds the link.
constexpr const char* kVersions[] = {"", ".23.1", ".21.1", ".19.1", ".18.1", ".12.1", ".11.1"};
// OCIStmtPrepare2, OCIStmtFetch2 and the 64-bit LOB calls need at least this client.
constexpr int kMinMajorVersion = 11;

const char* kInstallHint =
    "Install Oracle Instant Client (Basic or Basic Light) and name its folder in config.ini "
    "([Oracle] ClientLibraryFolder=...) or in LD_LIBRARY_PATH, or set ORACLE_HOME; "
    "the client also needs libaio (Debian package libaio1 or libaio1t64).";

}  // namespace

std::vector<std::string> TOciLibrary::Candidates(const std::string& configFolder, const std::string& oracleHome) {
    std::vector<std::string> list;
    // Each folder gives seven paths, one per suffix; an empty folder gives none.
    auto inFolder = [&](std::string folder) {
        if (folder.empty()) return;
        if (folder.back() != '/') folder += '/';
        for (const char* v : kVersions) list.push_back(folder + kLibraryName + v);
    };
    inFolder(configFolder);
    // Bare file names leave the search to dlopen itself.
    for (const char* v : kVersions) list.push_back(std::string(kLibraryName) + v);  // the loader's search
    // "/opt/oracle" and "/opt/oracle/" both give the folder "/opt/oracle/lib/".
    if (!oracleHome.empty()) inFolder(oracleHome + (oracleHome.back() == '/' ? "lib" : "/lib"));
    return list;
}

std::vector<std::string> TOciLibrary::DefaultCandidates() {
    const char* home = std::getenv("ORACLE_HOME");
    // With no config entry and no ORACLE_HOME only the seven bare names remain.
    return Candidates(ReadConfigString("Oracle", "ClientLibraryFolder", ""), home ? home : "");
}

TOciLibrary::~TOciLibrary() {
    if (FHandle) dlclose(FHandle);
}

std::string TOciLibrary::VersionText() const {
    return std::to_string(MajorVersion) + "." + std::to_string(MinorVersion) + "." + std::to_string(UpdateVersion);
}

std::unique_ptr<TOciLibrary> TOciLibrary::LoadFrom(const std::vector<std::string>& candidates) {
    std::string notFound, firstReal;  // the loader's reasons: "no such file" ones and the others
    for (const std::string& path : candidates) {
        // Clears any earlier loader error, so dlerror after a failed dlopen reports this path.
        dlerror();
        // RTLD_NOW resolves all symbols at once, so a missing dependency fails here rather than at
        // a later call.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            std::string reason = e ? e : "unknown error";
            // Only the first reason of each kind is kept; one other than a missing file is
            // preferred in the final message.
            if (reason.find("No such file or directory") != std::string::npos) {
                if (notFound.empty()) notFound = reason;
            } else if (firstReal.empty()) {
                firstReal = reason;  // found but unusable: typically a missing libaio.so.1
            }
            continue;
        }
        // From here the object owns the handle, so a throw below closes it through the destructor;
        // such a throw also ends the search.
        std::unique_ptr<TOciLibrary> lib(new TOciLibrary);
        lib->FHandle = handle;
        lib->Path = path;
        std::string missing;
        // Casts each dlsym result to the field's own pointer type; only the first missing name is
        // recorded for the message.
        auto sym = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            if (!fn && missing.empty()) missing = name;
        };
        sym(lib->EnvNlsCreate, "OCIEnvNlsCreate");
        sym(lib->HandleAlloc, "OCIHandleAlloc");
        sym(lib->HandleFree, "OCIHandleFree");
        sym(lib->DescriptorAlloc, "OCIDescriptorAlloc");
        sym(lib->DescriptorFree, "OCIDescriptorFree");
        sym(lib->AttrGet, "OCIAttrGet");
        sym(lib->AttrSet, "OCIAttrSet");
        sym(lib->ErrorGet, "OCIErrorGet");
        sym(lib->ServerAttach, "OCIServerAttach");
        sym(lib->ServerDetach, "OCIServerDetach");
        sym(lib->SessionBegin, "OCISessionBegin");
        sym(lib->SessionEnd, "OCISessionEnd");
        sym(lib->ServerVersion, "OCIServerVersion");
        sym(lib->ClientVersion, "OCIClientVersion");
        sym(lib->StmtPrepare2, "OCIStmtPrepare2");
        sym(lib->StmtRelease, "OCIStmtRelease");
        sym(lib->StmtExecute, "OCIStmtExecute");
        sym(lib->StmtFetch2, "OCIStmtFetch2");
        sym(lib->ParamGet, "OCIParamGet");
        sym(lib->DefineByPos, "OCIDefineByPos");
        sym(lib->LobGetLength2, "OCILobGetLength2");
        sym(lib->LobRead2, "OCILobRead2");
        sym(lib->Ping, "OCIPing");
        if (!missing.empty()) {
            throw Exception("The Oracle client library " + path + " can not be used: it has no " + missing +
                            " (an Oracle client " + std::to_string(kMinMajorVersion) + " or later is needed). " + kInstallHint);
        }
        int portUpdate = 0, patch = 0;
        lib->ClientVersion(&lib->MajorVersion, &lib->MinorVersion, &lib->UpdateVersion, &patch, &portUpdate);
        if (lib->MajorVersion < kMinMajorVersion) {
            throw Exception("The Oracle client library " + path + " is version " + lib->VersionText() +
                            "; version " + std::to_string(kMinMajorVersion) + " or later is needed. " + kInstallHint);
        }
        GlobalLog().Debug("Oracle client " + lib->VersionText() + " loaded from " + path);
        return lib;
    }
    // With no candidates both reasons are empty and the message says there was no place to look.
    const std::string& reason = firstReal.empty() ? notFound : firstReal;
    throw Exception(std::string("Can not load the Oracle client library ") + kLibraryName + ": " +
                    (reason.empty() ? "no place to look for it" : reason) + ". " + kInstallHint);
}

TOciLibrary& TOciLibrary::Get() {
    static std::mutex lock;
    // Never unloaded: the client library keeps threads and exit handlers of its own.
    static TOciLibrary* instance = nullptr;
    // Concurrent first calls wait here, so the library is loaded once.
    std::lock_guard<std::mutex> guard(lock);
    // A failure is not remembered: the user may install the client and try again.
    if (!instance) instance = LoadFrom(DefaultCandidates()).release();
    return *instance;
}
