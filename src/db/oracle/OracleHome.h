#pragma once
// Where the Oracle client lives on this machine and the TNS aliases of its tnsnames.ora.
#include <string>
#include <vector>

// $ORACLE_HOME, "" when unset.
std::string GetOracleHome();
// $TNS_ADMIN, "" when unset.
std::string GetTnsFolder();
// The tnsnames.ora in use: the TNS folder's, else $ORACLE_HOME/network/admin's, else
// $ORACLE_HOME/net80/admin's, the first that exists; "" when none does.
std::string GetTnsNamesFile();
// Alias names of a tnsnames.ora text in file order. Parsing stops quietly where the text
// cannot be read further, keeping what it found.
std::vector<std::string> ParseTnsAliases(const std::string& text);
// Fills the list from GetTnsNamesFile(); without such a file the list is left as it was.
void LoadTnsAliases(std::vector<std::string>& aliases);
// The hint added to a failed dialog logon: for "OCI Connect" without an Oracle home, a line
// break and the advice to try "TCP/IP Connect"; "" otherwise.
std::string OciConnectHint(const std::string& protocol);
