#pragma once
// Shared by the logon-option tests: options created by registered name, value lists from lines.
#include <memory>
#include <string>
#include <vector>

#include "app/RttiUtil.h"
#include "db/DBLogonOption.h"
#include "db/DBTypes.h"
#include "db/NameValueList.h"

inline std::unique_ptr<TDBLogonOption> MakeOption(const std::string& type, const std::string& store = "") {
    auto o = TRttiUtil::CreateAs<TDBLogonOption>(DBClassName(type, "DBLogonOption"));
    o->RegistryStore = store;
    return o;
}

inline TNameValueList Params(std::vector<std::string> lines) { return TNameValueList::FromLines(lines); }
