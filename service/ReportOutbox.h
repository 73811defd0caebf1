#pragma once
#include <string>

// Result reports that closing could not deliver (a silent server, the exit's short wait)
// are kept as files, one per report, in the user folder's "UnsentReports", and a later
// start sends each of them once: nothing is lost, and a report the server took is gone
// from the folder, so it is never sent again.

// The folder the reports are kept in.
std::string UnsentReportFolder();

// Keeps one report body; false when it could not be written.
bool KeepUnsentReport(const std::string& body);

// Sends every kept report with `token` (renewed there when the session was gone) and
// removes each one the server took; one it did not take stays for the next start. A
// report another running instance is sending is left to it. Returns how many were taken.
int SendUnsentReports(std::string& token);
