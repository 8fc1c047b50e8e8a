#pragma once
// Case-insensitive name -> value options ("Direct", "UseUnicode", "FetchAll", ...).
#include <map>
#include <string>

#include "base/StrUtil.h"

using TSpecificOptions = std::map<std::string, std::string, TTextLess>;
