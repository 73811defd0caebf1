#pragma once

struct CopyWorkerResult;

// How one update ended, as the update hands it to the final screen. The card's presence
// is taken when the card phases begin, so a card the copy unmounted afterwards still
// counts as the card that was updated.
struct UpdateOutcome {
    bool cardPresent = false;  // a card was there when the card phases began
    bool copied = false;       // every listed file was written to the card
    bool verified = false;     // every file read back right and the version markers written
    bool ejected = false;      // the card was unmounted and may be pulled out
    int failedFiles = 0;       // the download's failures without a card, the copy's with one

    // The card holds the new update, checked.
    bool CardUpdated() const { return cardPresent && copied && verified; }
};

// The card part of an outcome from the copy worker's result over a list of `listFiles`.
void TakeCopyResult(UpdateOutcome& outcome, const CopyWorkerResult& result, int listFiles);
