#pragma once
#include <optional>
#include <string>

// The card an update is writing and the vehicle it is for, kept in the user folder from
// the moment the update begins to format or empty the card until the copy has written
// the card's version files (written last). A card whose update was cut short (the
// program closed, the machine went off) has no version files and so names no vehicle;
// the next start finds it by this record and leads the user to the same update again.
struct UnfinishedCardUpdate {
    std::string card;          // the card's identity (CardIdentity)
    std::string modelCode;     // the vehicle of the update
    std::string submodelCode;
};

// What tells a card apart across starts: its device, or its root when it has none (a
// simulated card). A format keeps the device, though the card may come back elsewhere.
std::string CardIdentity(const std::string& root);

// "UnfinishedCardUpdate.json" in the user folder.
std::string UnfinishedCardUpdateFile();

// Records that the card at `root` is being written for the vehicle; false when the
// record could not be written.
bool RememberCardUpdate(const std::string& root, const std::string& modelCode, const std::string& submodelCode);
// The card's update ended with its version files: nothing is unfinished any more.
void ForgetCardUpdate();
// The record, when it names the card at `root`.
std::optional<UnfinishedCardUpdate> UnfinishedUpdateOf(const std::string& root);
