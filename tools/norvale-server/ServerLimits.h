#pragma once
#include <cstddef>

// What one connection may cost the server. Every value is an option of the command line.
struct ServerLimits {
    int readTimeoutMs = 10000;     // a request's head and body must arrive within this time
    int writeTimeoutMs = 20000;    // an answer that makes no progress this long is dropped
    int keepAliveMs = 5000;        // an idle kept-alive connection is closed after this
    int maxConnections = 2000;     // connections served at once; more are refused with 503
    int maxClientConnections = 64; // connections of one client address (0: no limit)

    // Request size limits, checked before a body is read.
    size_t maxRequestLine = 8 * 1024;
    size_t maxHead = 32 * 1024;
    size_t maxHeaderCount = 100;
    size_t maxApiBody = 8 * 1024;      // every call but the result report
    size_t maxReportBody = 64 * 1024;  // the result report and the fault control call
};
