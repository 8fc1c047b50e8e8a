#pragma once
// Oracle's client library (libclntsh), loaded with dlopen when the first Oracle
// connection is made, so that the program runs without it for other databases.
#include <memory>
#include <string>
#include <vector>

#include "db/oracle/OciApi.h"

class TOciLibrary {
public:
    // The process-wide library, loaded on first use from DefaultCandidates(); raises one
    // message naming the library, the loader's reason and what to install.
    static TOciLibrary& Get();
    // Loads the first candidate that opens and is a usable client; raises as Get does.
    static std::unique_ptr<TOciLibrary> LoadFrom(const std::vector<std::string>& candidates);
    // Where to look, in order: the folder of config.ini's [Oracle] ClientLibraryFolder,
    // the dynamic loader's own search (LD_LIBRARY_PATH, ldconfig), then $ORACLE_HOME/lib;
    // each with the plain and the versioned file names.
    static std::vector<std::string> Candidates(const std::string& configFolder, const std::string& oracleHome);
    static std::vector<std::string> DefaultCandidates();

    ~TOciLibrary();
    std::string Path;  // the candidate that loaded
    int MajorVersion = 0, MinorVersion = 0, UpdateVersion = 0;
    std::string VersionText() const;

    OCIEnvNlsCreate_t EnvNlsCreate = nullptr;
    OCIHandleAlloc_t HandleAlloc = nullptr;
    OCIHandleFree_t HandleFree = nullptr;
    OCIDescriptorAlloc_t DescriptorAlloc = nullptr;
    OCIDescriptorFree_t DescriptorFree = nullptr;
    OCIAttrGet_t AttrGet = nullptr;
    OCIAttrSet_t AttrSet = nullptr;
    OCIErrorGet_t ErrorGet = nullptr;
    OCIServerAttach_t ServerAttach = nullptr;
    OCIServerDetach_t ServerDetach = nullptr;
    OCISessionBegin_t SessionBegin = nullptr;
    OCISessionEnd_t SessionEnd = nullptr;
    OCIServerVersion_t ServerVersion = nullptr;
    OCIClientVersion_t ClientVersion = nullptr;
    OCIStmtPrepare2_t StmtPrepare2 = nullptr;
    OCIStmtRelease_t StmtRelease = nullptr;
    OCIStmtExecute_t StmtExecute = nullptr;
    OCIStmtFetch2_t StmtFetch2 = nullptr;
    OCIParamGet_t ParamGet = nullptr;
    OCIDefineByPos_t DefineByPos = nullptr;
    OCILobGetLength2_t LobGetLength2 = nullptr;
    OCILobRead2_t LobRead2 = nullptr;
    OCIPing_t Ping = nullptr;

private:
    TOciLibrary() = default;
    void* FHandle = nullptr;
};
