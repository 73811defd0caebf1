#pragma once
#include <string>

#include "DataStore.h"
#include "Faults.h"
#include "HttpConnection.h"
#include "ReportLog.h"
#include "Sessions.h"

struct ServerContext {
    DataStore& data;
    Sessions& sessions;
    Faults& faults;
    ReportLog& reports;
    std::string journalPath;  // every request's raw bytes, one JSON line each; empty: none
    bool control = false;     // the fault control endpoint "/_norvale/faults" is open
    std::string accelRedirect;  // downloads are handed to the proxy under this prefix; empty: sent here
};

// The update API under "/update/v1/", the ranged file downloads, the static folders
// (vehicle pictures, guide page, patch) and, for tests, the fault control endpoint.
void InstallRoutes(HttpConnectionServer& server, ServerContext& context);

// Decodes %XX escapes (a "+" stays a "+").
std::string DecodePercent(const std::string& text);
